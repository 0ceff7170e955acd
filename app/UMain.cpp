/*
 * Builds the main window and leads the user through its pages: reading a trigger log opens the
 * photo page, and choosing a photo opens the two output pages. The constructor creates the
 * components first, then the stored properties and the signal connections; the first show restores
 * the settings and lowers Updating. A log is parsed completely before the table in view is given
 * up, and while it is read pending events are let in so that ESC can raise StopRequested. Slots
 * made with Guarded and the first show run under RunGuarded, so an error thrown there ends in a
 * message box.
 */
#include "UMain.h"

#include "ColumnWidths.h"
#include "Multilang.h"
#include "OutputOptions.h"
#include "PhotoPaths.h"
#include "QtTranslations.h"
#include "Seams.h"
#include "TriggerLogReader.h"
#include "TriggerTable.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <utility>

TFMain* FMain = nullptr;
ColumnSwitchSlots ColumnCheckBoxes{};
// Raised by ESC in FormKeyPress and polled while a log is read. Each read clears it first, so an
// ESC pressed earlier does not count.
unsigned char StopRequested = 0;
// Stays at 1 from construction until the settings are back at the first show, and is raised again
// while RzButton1Click restores the user's format.
unsigned char Updating = 1;
unsigned char FirstShow = 1;

namespace {

// While a log is read, pending events (an ESC among them) run once the reading
// has taken this long, and then as often: a log read faster needs no stop, and
// a small load runs no events half-way.
int LogReadEventIntervalMs = 100;

} // namespace

namespace {

// The user's folder of that kind, or home where it is missing.
QString UserFolder(QStandardPaths::StandardLocation location) {
    const QString folder = QStandardPaths::writableLocation(location);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

QFont NamedFont(const QString& family, int points, bool bold = false) {
    QFont font(family, points);
    font.setBold(bold);
    return font;
}

QFont LabelFont() {
    return NamedFont(QStringLiteral("Tahoma"), 10, true);
}

QFont PreviewFont() {
    QFont font = NamedFont(QStringLiteral("Courier New"), 9, true);
    font.setFixedPitch(true);
    // Where Courier New is not installed, the hint makes Qt look for another font of even
    // character width.
    font.setStyleHint(QFont::Monospace);
    return font;
}

template <typename Label = TLabel>
Label* MakeLabel(const QString& name, const QString& caption, QWidget* parent, QPoint at,
                 const QFont& font = LabelFont()) {
    auto* label = new Label(name, caption, parent);
    label->setFont(font);
    label->move(at);
    // Has to follow setFont, as the size is worked out from the font in use.
    label->adjustSize();
    return label;
}

TRzButton* MakeLargeButton(const QString& name, const QString& caption, QWidget* parent,
                           QPoint at) {
    auto* button = new TRzButton(name, caption, parent);
    button->setGeometry(at.x(), at.y(), 221, 93);
    return button;
}

// A page: an area of freely placed controls on top, docked controls below it.
QWidget* TopArea(TTabSheet* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* area = new QWidget(page);
    // The stretch of 1 gives the area all the height that the docked widgets below it leave over.
    layout->addWidget(area, 1);
    return area;
}

void DockBottom(TTabSheet* page, QWidget* widget, int height) {
    widget->setFixedHeight(height);
    // Relies on TopArea having given the page its QVBoxLayout, which makes the cast valid. Widgets
    // stack downwards in the order of the calls.
    static_cast<QVBoxLayout*>(page->layout())->addWidget(widget);
}

} // namespace

TFMain::TFMain(const QStringList& arguments, QWidget* parent)
    : QWidget(parent), arguments_(arguments) {
    FMain = this;
    // These globals outlive a window, so a second window in the same process has to put them back
    // to their starting values.
    StopRequested = 0;
    Updating = 1;
    FirstShow = 1;

    // The handlers are bound after the components are built, so signals sent while a control gets
    // its first values reach no handler of the window.
    CreateComponents();
    CreateStoredProperties();
    BindHandlers();

    // The constructor's own steps. Numbers are converted locale-independently
    // throughout, so no process-wide decimal separator needs setting.
    CreateStoredArrangement();
    ColumnCheckBoxes.fill(nullptr);
    JvPageControl1->SetActivePage(TabReadFile);
    // The later pages stay closed until there is something to work on: RzButton1Click opens the
    // photo page, SpeedButton1Click the other two.
    TabOutputOptions->SetTabVisible(false);
    TabCreateOutput->SetTabVisible(false);
    TabSelectPhoto->SetTabVisible(false);

    // Installed on the application because a key event goes to the control with the focus, not to
    // the window itself.
    qApp->installEventFilter(this);
    FormCreate();
}

TFMain::~TFMain() {
    // Has to come while the components are still alive, as it reads their properties. They are
    // children of the window and are deleted only later, in the base class's destructor.
    JvFormStorage1->SaveIfNotSaved();
    // Deleting the child widgets still sends events, which must not reach the filter of a window
    // that is partly destroyed.
    qApp->removeEventFilter(this);
    // The switches die with Panel1; no slot may point at them afterwards.
    ColumnCheckBoxes.fill(nullptr);
    // If a newer window has taken over the global, it is left alone.
    if (FMain == this)
        FMain = nullptr;
}

void TFMain::CreateComponents() {
    // The settings are grouped under this name, so changing it would cut the user off from the
    // stored entries.
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("QZ Vantrix V1.20"));
    setFont(NamedFont(QStringLiteral("Tahoma"), 8));
    // The layout's 838 x 480 smallest and 1000 widest are outer sizes on
    // Windows; these are the matching client sizes.
    resize(822, 442);
    setMinimumSize(822, 442);
    setMaximumWidth(984);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    JvAppRegistryStorage1 =
        new TJvAppRegistryStorage(QStringLiteral("JvAppRegistryStorage1"), this);
    // The form storage keeps a plain pointer to the registry storage, which therefore has to be
    // created first.
    JvFormStorage1 =
        new TJvFormStorage(QStringLiteral("JvFormStorage1"), JvAppRegistryStorage1, this);
    // The filter is a row of descriptions and patterns parted by bars. The first pair covers all
    // the types listed singly after it, so a type added to the list belongs in both places.
    OpenPictureDialog = new TOpenPictureDialog(
        QStringLiteral("OpenPictureDialog"), QStringLiteral("Select photo"),
        QStringLiteral(
            "Alle "
            "(*.gif;*.cur;*.pcx;*.ani;*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.ico;*.emf;*."
            "wmf;*.arw)|*.gif;*.cur;*.pcx;*.ani;*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*."
            "ico;*.emf;*.wmf;*.arw|CompuServe GIF Image (*.gif)|*.gif|Cursor files "
            "(*.cur)|*.cur|PCX Image (*.pcx)|*.pcx|ANI Image (*.ani)|*.ani|GIF-Bild "
            "(*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|JPEG-Grafikdatei "
            "(*.jpg)|*.jpg|JPEG-Grafikdatei (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|TIFF-Grafiken "
            "(*.tif)|*.tif|TIFF-Grafiken (*.tiff)|*.tiff|Symbole (*.ico)|*.ico|Erweiterte "
            "Metadateien (*.emf)|*.emf|Metadateien (*.wmf)|*.wmf|Sony-RAW (*.arw)|*.arw"),
        this);
    ImageList1 = new TImageList(QStringLiteral("ImageList1"), this);
    OpenDialog =
        new TOpenDialog(QStringLiteral("OpenDialog"), QStringLiteral("Select Trigger-Log File..."),
                        // Flight controllers' logs first: a .BIN is then in view at once.
                        QStringLiteral("Trigger logs (*.txt *.bin *.log *.ulg *.mrk)|*.txt;*.bin;"
                                       "*.log;*.ulg;*.mrk|Triggerfile (*.TXT)|*.TXT"),
                        this);
    MultiLang = new TMultiLang(this);
    MultiLang->setObjectName(QStringLiteral("MultiLang"));
    MultiLang->SetLogTextOnly(false);
    MultiLang->SetStrings({QStringLiteral("Caption"), QStringLiteral("Hint"),
                           QStringLiteral("Lines"), QStringLiteral("Items"), QStringLiteral("Text"),
                           QStringLiteral("Title")});
    // The text is looked up when the dialog asks for it, not here, so the language that FormCreate
    // sets later still applies.
    OpenPictureDialog->SetTextLookup(
        [this](const QString& text) { return MultiLang->GetText(text); });
    OpenDialog->DefaultDir = UserFolder(QStandardPaths::DocumentsLocation);
    OpenPictureDialog->DefaultDir = UserFolder(QStandardPaths::PicturesLocation);

    JvPageControl1 = new TJvPageControl(QStringLiteral("JvPageControl1"), this);
    JvPageControl1->setFont(NamedFont(QStringLiteral("Tahoma"), 10));
    auto* windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(3, 3, 3, 3);
    windowLayout->addWidget(JvPageControl1);

    TabReadFile = new TTabSheet(QStringLiteral("TabReadFile"), QStringLiteral("Read Logfile"), 3,
                                JvPageControl1);
    TabSelectPhoto = new TTabSheet(QStringLiteral("TabSelectPhoto"), QStringLiteral("Select Photo"),
                                   2, JvPageControl1);
    TabCreateOutput = new TTabSheet(QStringLiteral("TabCreateOutput"),
                                    QStringLiteral("Create Output file"), 1, JvPageControl1);
    TabOutputOptions = new TTabSheet(QStringLiteral("TabOutputOptions"),
                                     QStringLiteral("Change Output options"), 0, JvPageControl1);
    BuildReadFilePage();
    BuildSelectPhotoPage();
    BuildCreateOutputPage();
    BuildOutputOptionsPage();
}

void TFMain::CreateStoredArrangement() {
    // Name k is stored value 2k, Enabled k is 2k + 1.
    for (int k = 0; k < kStoredColumns; ++k) {
        // For k = 3 the two calls add the values with index 6 and 7. A stored value added before
        // this loop would shift them all.
        JvFormStorage1->AddStoredValue(QStringLiteral("Name%1").arg(k), TJvFormStorage::Kind::Text,
                                       QString());
        JvFormStorage1->AddStoredValue(QStringLiteral("Enabled%1").arg(k),
                                       TJvFormStorage::Kind::Truth, false);
    }
}

void TFMain::BuildReadFilePage() {
    QWidget* area = TopArea(TabReadFile);
    Label7 = MakeLabel(QStringLiteral("Label7"),
                       QStringLiteral("Please select your Cam-Trigger logfile:"), area, {16, 16});
    RzButton1 = MakeLargeButton(QStringLiteral("RzButton1"),
                                QStringLiteral("Read Cam-Trigger logfile..."), area, {16, 48});
    AddDefaultButton(TabReadFile, RzButton1);
}

void TFMain::BuildSelectPhotoPage() {
    QWidget* area = TopArea(TabSelectPhoto);
    Label2 = MakeLabel(QStringLiteral("Label2"), QStringLiteral("Select matching photo file:"),
                       area, {16, 16});
    EPhotoFilename = new TEdit(QStringLiteral("EPhotoFilename"), QString(), area);
    EPhotoFilename->setGeometry(16, 44, 757, EPhotoFilename->sizeHint().height());
    RzButton2 = MakeLargeButton(QStringLiteral("RzButton2"), QStringLiteral("Select Photo file..."),
                                area, {16, 84});
    AddDefaultButton(TabSelectPhoto, RzButton2);
}

void TFMain::BuildCreateOutputPage() {
    QWidget* area = TopArea(TabCreateOutput);
    Label5 = MakeLabel(
        QStringLiteral("Label5"),
        QStringLiteral("Press button to create output file or select \"Change Output options\""),
        area, {16, 12});
    BCreateOutputFile = MakeLargeButton(QStringLiteral("BCreateOutputFile"),
                                        QStringLiteral("Create Output file..."), area, {16, 40});
    Label8 =
        MakeLabel(QStringLiteral("Label8"), QStringLiteral("Output preview:"), area, {256, 48});
    LPreview1 = MakeLabel<TPreviewLabel>(QStringLiteral("LPreview1"), QStringLiteral("???"), area,
                                         {256, 76}, PreviewFont());
    ProgressBar = new TProgressBar(QStringLiteral("ProgressBar"), area);
    ProgressBar->setGeometry(16, 142, 721, 17);
    ProgressBar->hide();
    // Where the progress bar was during the run.
    BCheckMatching =
        new TRzButton(QStringLiteral("BCheckMatching"), QStringLiteral("Check matching"), area);
    BCheckMatching->setGeometry(256, 100, 200, 30);
    BCheckMatching->hide();
    // Shares its place at (16, 142) with ProgressBar; both start hidden, and showing them together
    // would draw one over the other.
    LGap = MakeLabel(QStringLiteral("LGap"), QString(), area, {16, 142});
    LGap->hide();
    BuildGeotagRow(area);
    AddDefaultButton(TabCreateOutput, BCreateOutputFile);
    MInfo = new TMemo(QStringLiteral("MInfo"), TabCreateOutput);
    DockBottom(TabCreateOutput, MInfo, 157);
    // While the memo is hidden the page's layout gives its 157 pixels to the area above.
    MInfo->hide();
}

void TFMain::BuildGeotagRow(QWidget* area) {
    auto* row = new QHBoxLayout;
    // The other controls of the area are placed by hand and take no part in this layout. The top
    // margin of 168 keeps the row clear of the progress bar, which ends at 142 + 17 = 159.
    row->setContentsMargins(16, 168, 16, 0);
    CBGeotag = new TCheckBox(QStringLiteral("CBGeotag"),
                             QStringLiteral("Write geotagged copies to:"), area);
    EGeotagFolder = new TEdit(QStringLiteral("EGeotagFolder"), QString(), area);
    BGeotagFolder = new TRzButton(QStringLiteral("BGeotagFolder"), QStringLiteral("..."), area);
    BGeotagFolder->setFixedWidth(48);
    row->addWidget(CBGeotag);
    row->addWidget(EGeotagFolder, 1);
    row->addWidget(BGeotagFolder);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    // Takes up the remaining height, so the row stays at its margin instead of being centred in
    // the area.
    column->addStretch(1);
    GeotagFolderDialog = new TFolderDialog(QStringLiteral("GeotagFolderDialog"),
                                           QStringLiteral("Folder for the geotagged copies"), this);
}

void TFMain::BuildOutputOptionsPage() {
    QWidget* area = TopArea(TabOutputOptions);
    Label1 = MakeLabel(QStringLiteral("Label1"), QStringLiteral("Begin at counter value:"), area,
                       {16, 12});
    EFirstPosition = new TJvSpinEdit(QStringLiteral("EFirstPosition"), area);
    EFirstPosition->setGeometry(200, 9, 100, 24);
    Label3 =
        MakeLabel(QStringLiteral("Label3"), QStringLiteral("Output file name:"), area, {16, 44});
    EOutputName = new TEdit(QStringLiteral("EOutputName"), DefaultPhotologName(Agisoft), area);
    EOutputName->setGeometry(200, 41, 200, 24);
    Label4 =
        MakeLabel(QStringLiteral("Label4"), QStringLiteral("Output file format:"), area, {430, 12});
    CBDataFormat = new TComboBox(QStringLiteral("CBDataFormat"), DataFormatItems(), area);
    CBDataFormat->setGeometry(590, 9, 170, 24);
    Label6 =
        MakeLabel(QStringLiteral("Label6"), QStringLiteral("Data seperator:"), area, {430, 44});
    CBSeperator = new TComboBox(QStringLiteral("CBSeperator"), DataSeperatorItems(), area);
    CBSeperator->setGeometry(590, 41, 170, 24);
    LPreview2 = MakeLabel<TPreviewLabel>(QStringLiteral("LPreview2"), QStringLiteral("???"), area,
                                         {16, 80}, PreviewFont());

    Panel1 = new TPanel(QStringLiteral("Panel1"), TabOutputOptions);
    DockBottom(TabOutputOptions, Panel1, 31);
    Panel1->hide();
    // The one table model for the life of the window: a load replaces the data in it, and the grid
    // stays attached to the same object.
    table_ = new TriggerTable(this);
    Grid = new TStringGrid(QStringLiteral("Grid"), table_, TabOutputOptions);
    Grid->setFont(NamedFont(QStringLiteral("Tahoma"), 8));
    DockBottom(TabOutputOptions, Grid, 184);
    Grid->hide();
}

void TFMain::AddDefaultButton(TTabSheet* page, TRzButton* button) {
    // In a plain QWidget a default button does not react to Enter by itself, as that is the work
    // of QDialog; the shortcuts below supply it.
    button->setDefault(true);
    // Qt tells the main Enter key (Key_Return) from the one on the number pad (Key_Enter), so each
    // needs a shortcut.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), page);
        // Limits the keys to the page that has the focus. With the usual window-wide context the
        // shortcuts of the different pages would compete for the same keys.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
}

void TFMain::BindHandlers() {
    connect(RzButton1, &QPushButton::clicked, this, Guarded(this, &TFMain::RzButton1Click));
    connect(RzButton2, &QPushButton::clicked, this, Guarded(this, &TFMain::SpeedButton1Click));
    connect(BCreateOutputFile, &QPushButton::clicked, this,
            Guarded(this, &TFMain::BCreateOutputFileClick));
    connect(BCheckMatching, &QPushButton::clicked, this,
            Guarded(this, &TFMain::BCheckMatchingClick));
    connect(BGeotagFolder, &QPushButton::clicked, this, Guarded(this, &TFMain::BGeotagFolderClick));
    // activated comes only from a choice by the user, not from an index set by the program.
    connect(CBDataFormat, &QComboBox::activated, this, Guarded(this, &TFMain::CBDataFormatChange));
    connect(CBSeperator, &QComboBox::activated, this, Guarded(this, &TFMain::CBSeperatorChange));
    // Unlike activated above, valueChanged also fires when the program changes the number, as
    // SetStartCounterRange does after each load.
    connect(EFirstPosition, &QDoubleSpinBox::valueChanged, this,
            Guarded(this, &TFMain::EFirstPositionChange));
    connect(TabCreateOutput, &TTabSheet::Shown, this, Guarded(this, &TFMain::TabCreateOutputShow));
    connect(TabOutputOptions, &TTabSheet::Shown, this,
            Guarded(this, &TFMain::TabOutputOptionsShow));
    connect(Grid, &TStringGrid::ColumnMoved, this, Guarded(this, &TFMain::GridColumnMoved));
    BindGridDrawCell();
}

// ---------------------------------------------------------------------------

void TFMain::FormCreate() {
    // The first command-line argument names the language, and has to be passed on before the form
    // is translated.
    if (!arguments_.isEmpty())
        MultiLang->SetForceLang(ToAnsi(arguments_.first()));
    MultiLang->TranslateForm(this);
    // Qt's own texts in its dialogs and message boxes follow the window's language.
    InstallQtTranslations(MultiLang->LanguageCode(), this);
}

void TFMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt does not allow an exception to leave an event handler, so errors of the first show are
    // caught here.
    RunGuarded(this, [this] { FormShow(); });
}

void TFMain::FormShow() {
    // A show event comes again whenever the window is hidden and shown; a second restore would
    // overwrite what the user has changed since.
    if (!FirstShow)
        return;
    FirstShow = 0;
    // RestoreFormPlacement does nothing while the storage is inactive, so this has to come first.
    JvFormStorage1->SetActive(true);
    JvFormStorage1->RestoreFormPlacement();
    // Lowered before LoadExifDll, so an error thrown from there cannot leave the flag raised.
    Updating = 0;
    LoadExifDll();
}

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
    // Key preview: the window sees ESC in any of its controls and lets the key
    // go on to the control.
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter sees the events of the whole application. A dialog is a window of its own, so
        // an ESC that closes it is not taken as a request to stop.
        if (widget != nullptr && widget->window() == this &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            QChar key(27);
            FormKeyPress(key);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFMain::FormKeyPress(QChar& key) {
    if (key == QChar(27))
        StopRequested = 1;
}

// ---------------------------------------------------------------------------

void TFMain::RzButton1Click() {
    // A click that arrives while pending events run inside a log's reading.
    if (logReadActive_)
        return;
    if (!OpenDialog->Execute(this))
        return;
    OpenDialog->InitialDir = ToNativeSeparators(FolderOf(OpenDialog->FileName));
    // An unreadable file or a stop by ESC leaves this call as an exception, which Guarded shows;
    // the pages and the table then stay as they were.
    const LogLoad load = LoadTriggerLog(OpenDialog->FileName);
    if (load == LogLoad::Cancelled)
        return;
    // By now the grid of the last load is hidden, so the pages that build on it are closed. After
    // a cancelled camera choice nothing has changed, and they stay open.
    if (load == LogLoad::Failed) {
        HideLaterPages();
        return;
    }
    TabSelectPhoto->SetTabVisible(true);
    // The flag covers the restoring alone; ApplyDataFormat runs once with it lowered, on the
    // format just restored.
    Updating = 1;
    RestoreUserFormat();
    Updating = 0;
    ApplyDataFormat();
    JvPageControl1->SetActivePage(TabSelectPhoto);
    MInfo->clear();
}

void TFMain::HideLaterPages() {
    TabSelectPhoto->SetTabVisible(false);
    TabOutputOptions->SetTabVisible(false);
    TabCreateOutput->SetTabVisible(false);
}

TFMain::LogLoad TFMain::LoadTriggerLog(const QString& path) {
    // Read first: a file that cannot be read changes nothing, so the table of
    // the last load stays in view on the pages that are still open.
    std::optional<TriggerLogParse> read = ReadLogStoppableByEsc(path);
    // Empty only when the choice of a camera was called off; other failures to read arrive as
    // exceptions.
    if (!read)
        return LogLoad::Cancelled;
    TriggerLogParse& parse = *read;
    // From here on the old table is given up. Only ShowLoadedTable brings the grid and the panel
    // back, so they stay hidden after a failed parse.
    Grid->hide();
    Panel1->hide();
    if (!parse.table) {
        const QString caption = MultiLang->GetText(QStringLiteral("ERROR"));
        ShowMessageBox(this,
                       MultiLang->GetText(QStringLiteral("Unexpected fileformat!")) +
                           QLatin1Char('\n') + ProblemText(parse, Lookup()),
                       caption, QMessageBox::Critical);
        return LogLoad::Failed;
    }
    // Set only once a table was found, so the path and the notes belong to the same log as the
    // table on show.
    logPath_ = path;
    logNotes_ = std::move(parse.notes);
    ShowLoadedTable(std::move(*parse.table));
    return LogLoad::Loaded;
}

// The buttons follow the order of the cameras, so the answer is an index into the vector and not a
// camera number: with instances 0 and 2, the second button gives index 1 and the result 2.
std::optional<int> TFMain::ChooseCamera(const std::vector<CameraInstance>& cameras) {
    QStringList buttons;
    for (const CameraInstance& camera : cameras)
        buttons << MultiLang->GetText(QStringLiteral("Camera %1 (%2 events)"))
                       .arg(camera.instance)
                       .arg(camera.events);
    const QString question = MultiLang->GetText(
        QStringLiteral("The log records several cameras. Which one took the photos?"));
    const int chosen = ShowChoiceBox(this, question, buttons);
    // Covers a box closed without an answer (-1) and also an index out of range from a replaced
    // choice box.
    if (chosen < 0 || chosen >= static_cast<int>(cameras.size()))
        return std::nullopt;
    return cameras[static_cast<size_t>(chosen)].instance;
}

int TFMain::SetLogReadEventIntervalForTests(int milliseconds) {
    // Hands back the former interval so that a test can restore it. An interval of 0 lets events
    // run at every poll.
    return std::exchange(LogReadEventIntervalMs, milliseconds);
}

TextLookup TFMain::Lookup() const {
    // Captures the pointer to MultiLang, not the window. MultiLang is a child of the window, so
    // the returned function must not be used after the window is gone.
    return [multiLang = MultiLang](const QString& text) { return multiLang->GetText(text); };
}

std::optional<TriggerLogParse> TFMain::ReadLogStoppableByEsc(const QString& path) {
    // processEvents below can deliver another click on the read button, which RzButton1Click turns
    // away by this flag. The rollback resets it on every way out, exceptions included.
    const QScopedValueRollback<bool> active(logReadActive_, true);
    StopRequested = 0;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    try {
        return ReadAnyTriggerLogFile(
            path,
            [&sinceEvents] {
                // With 100 ms, a log read in 80 ms runs no events at all, and one that takes 250
                // ms runs them about twice.
                if (sinceEvents.elapsed() >= LogReadEventIntervalMs) {
                    QCoreApplication::processEvents();
                    // Restarted after the events have run, so the time they took does not count
                    // towards the next interval.
                    sinceEvents.restart();
                }
                return StopRequested != 0;
            },
            [this](const std::vector<CameraInstance>& cameras) { return ChooseCamera(cameras); });
    } catch (const CameraChoiceCancelled&) {
        return std::nullopt;
    } catch (const TriggerLogFileError& error) {
        // The text goes out as UTF-8, which is how RunGuarded reads it back, so translated letters
        // survive.
        throw std::runtime_error(error.Text(Lookup()).toStdString());
    } catch (const TriggerLogStopped&) {
        throw std::runtime_error(
            MultiLang->GetText(QStringLiteral("STOPPED: User canceled operation")).toStdString());
    }
}

void TFMain::ShowLoadedTable(TriggerTableData data) {
    ShowMatching(nullptr); // the picture belongs to the log it was made from
    // Measured while data is still filled; the next line moves it into the model, and it must not
    // be read afterwards.
    data.ColWidths() = MeasureColumnWidths(data, Grid->font());
    table_->ReplaceData(std::move(data));
    Grid->show();
    Panel1->show();
    // The widths come from the grid, as data has been moved away, so this has to follow
    // ReplaceData.
    RebuildColumnSwitches(ColumnCheckBoxes, Panel1, Grid->ColWidths(),
                          [this](QCheckBox* box) { BindColumnSwitch(box); });
    SetStartCounterRange();
}

void TFMain::SetStartCounterRange() {
    // A load guarantees whole numbers in column 0 of every data row.
    const EventCounterRange counters = CounterRangeOf(*table_);
    // The range has to be set before the value, because a spin box cuts a value to its present
    // range: with 1 to 50 left from the last log, a first counter of 200 would become 50.
    EFirstPosition->setRange(counters.Lowest(), counters.Highest());
    EFirstPosition->setValue(counters.first);
}

void TFMain::SpeedButton1Click() {
    if (!OpenPictureDialog->Execute(this))
        return;
    OpenPictureDialog->InitialDir = ToNativeSeparators(FolderOf(OpenPictureDialog->FileName));
    EPhotoFilename->setText(ToNativeSeparators(OpenPictureDialog->FileName));
    TabOutputOptions->SetTabVisible(true);
    TabCreateOutput->SetTabVisible(true);
    // Comes after both output pages have been made visible, so that the search for the next page
    // can find them.
    JvPageControl1->SetActivePage(JvPageControl1->FindNextPage(JvPageControl1->ActivePage()));
}
