/*
 * Sets up Qt widgets, dialogs and icons with object names and defaults, and links some of them to
 * the data behind them. Names also serve as lookup keys: a new page finds its icon list by name
 * under its control's parent, so the list has to exist first. Column moves and resizes in the grid
 * go on to the trigger table, whose width changes come back to the grid. Execute passes the dialog
 * settings to RunFileDialog, while CreateQtDialog builds the matching Qt dialog, which the folder
 * and picture kinds adjust.
 */
#include "Components.h"

#include "PhotoPaths.h"
#include "PhotoPreviewPanel.h"
#include "Seams.h"
#include "TriggerTable.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeView>

TLabel::TLabel(const QString& name, const QString& caption, QWidget* parent)
    : QLabel(caption, parent) {
    setObjectName(name);
}

// adjustSize asks the virtual sizeHint, so a TPreviewLabel captioned here grows to its spread-out
// fields, not to QLabel's own measure.
void TLabel::SetCaption(const QString& caption) {
    setText(caption);
    adjustSize();
}

namespace {

// Tab stops every eight figures, and at least two blanks between fields.
int TabStopWidth(const QFontMetrics& metrics) {
    return 8 * metrics.horizontalAdvance(QLatin1Char('0'));
}
int FieldGap(const QFontMetrics& metrics) {
    return 2 * metrics.horizontalAdvance(QLatin1Char(' '));
}

} // namespace

// Each later field starts on the first tab stop at least a gap past the previous field's end. With
// a stop of 56 pixels and a gap of 6, a first field 50 wide puts the second at (56 + 55) / 56 * 56
// = 56; one 51 wide pushes it to 112.
std::vector<int> TPreviewLabel::FieldStarts() const {
    const QFontMetrics metrics(font());
    const int stop = std::max(TabStopWidth(metrics), 1);
    std::vector<int> starts;
    int end = 0;
    // Splitting an empty text still yields one empty field, so the result has at least one entry,
    // as sizeHint's back() requires.
    for (const QString& field : text().split(QLatin1Char('\t'))) {
        const int start = starts.empty() ? 0 : (end + FieldGap(metrics) + stop - 1) / stop * stop;
        starts.push_back(start);
        end = start + metrics.horizontalAdvance(field);
    }
    return starts;
}

QSize TPreviewLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const std::vector<int> starts = FieldStarts();
    const int width =
        starts.back() + metrics.horizontalAdvance(text().section(QLatin1Char('\t'), -1));
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(),
            metrics.height() + margins.top() + margins.bottom()};
}

// Replaces QLabel's painting altogether, so the label's alignment and word wrap have no effect. It
// shares FieldStarts with sizeHint, which keeps drawing and measured width in agreement.
void TPreviewLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const QStringList fields = text().split(QLatin1Char('\t'));
    const std::vector<int> starts = FieldStarts();
    for (qsizetype i = 0; i < fields.size(); ++i)
        painter.drawText(QRect(area.left() + starts[static_cast<size_t>(i)], area.top(),
                               area.width(), area.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fields[i]);
}

TRzButton::TRzButton(const QString& name, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {
    setObjectName(name);
}

TEdit::TEdit(const QString& name, const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setObjectName(name);
}

TCheckBox::TCheckBox(const QString& name, const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent) {
    setObjectName(name);
}

void TCheckBox::SetCaption(const QString& caption) {
    setText(caption);
    adjustSize();
}

TComboBox::TComboBox(const QString& name, const QStringList& items, QWidget* parent)
    : QComboBox(parent), items_(new TComboBoxStrings(this)) {
    setObjectName(name);
    setEditable(false);
    addItems(items);
    // Qt selects the first item added to an empty box; -1 takes that back, so Text starts out
    // empty.
    setCurrentIndex(-1);
}

TMemo::TMemo(const QString& name, QWidget* parent)
    : QPlainTextEdit(parent), lines_(new TMemoStrings(this)) {
    setObjectName(name);
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TMemo::AddLine(const QString& line) {
    appendPlainText(line);
}

// A text document holds one block even when empty, so blockCount alone would report 1 here.
int TMemoStrings::Count() const {
    return memo_->document()->isEmpty() ? 0 : memo_->document()->blockCount();
}

QString TMemoStrings::Strings(int index) const {
    return memo_->document()->findBlockByNumber(index).text();
}

// The cursor starts at the block's beginning and selects up to its end, without the separator. The
// insert thus replaces just this line, and later lines keep their numbers unless the text contains
// a line break.
void TMemoStrings::Put(int index, const QString& text) {
    QTextCursor cursor(memo_->document()->findBlockByNumber(index));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

TProgressBar::TProgressBar(const QString& name, QWidget* parent) : QProgressBar(parent) {
    setObjectName(name);
    setTextVisible(false);
}

// Adds up the steps first and sets the value once. It stops before a step that would leave the
// range instead of clamping: with 0..10, step 3 and value 0, five steps go 3, 6, 9 and leave the
// bar at 9.
void TProgressBar::StepIt(int times) {
    // The bar takes no value outside its range, unless that range is 0..0.
    const bool unbounded = minimum() == 0 && maximum() == 0;
    int position = value();
    for (int i = 0; i < times; ++i) {
        const int next = position + step_;
        if (!unbounded && (next < minimum() || next > maximum()))
            break;
        position = next;
    }
    setValue(position);
}

TPanel::TPanel(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
}

TJvSpinEdit::TJvSpinEdit(const QString& name, QWidget* parent) : QDoubleSpinBox(parent) {
    setObjectName(name);
    setLocale(QLocale::c());
    // Set before range and value, because Qt rounds both to the decimals in force.
    setDecimals(0);
    setRange(1, 1);
    setValue(1);
}

// ---------------------------------------------------------------------------

TTabSheet::TTabSheet(const QString& name, const QString& caption, int icon, TJvPageControl* control)
    : QWidget(control), control_(control), caption_(caption) {
    setObjectName(name);
    // addTab makes the first page current at once, so that page's Shown goes out before anyone can
    // have connected to it.
    control->addTab(this, caption);
    // The control must already have a parent. If that parent holds no ImageList1 yet, the tab
    // stays without an icon.
    if (auto* images = control->parent()->findChild<TImageList*>(QStringLiteral("ImageList1")))
        control->setTabIcon(control->indexOf(this), images->Icon(icon));
}

void TTabSheet::SetCaption(const QString& caption) {
    caption_ = caption;
    control_->setTabText(control_->indexOf(this), caption);
}

bool TTabSheet::TabVisible() const {
    return control_->isTabVisible(control_->indexOf(this));
}

void TTabSheet::SetTabVisible(bool visible) {
    control_->setTabVisible(control_->indexOf(this), visible);
}

TJvPageControl::TJvPageControl(const QString& name, QWidget* parent) : QTabWidget(parent) {
    setObjectName(name);
    setIconSize(QSize(48, 48));
    // Tabs share the bar's width by their captions, so a longer caption (another
    // language, a wider font) takes room from shorter ones instead of being cut.
    tabBar()->setExpanding(true);
    tabBar()->setUsesScrollButtons(false);
    // Passes the index signal on as the page's own Shown. After the last page is removed the index
    // is -1, PageAt gives null and nothing is emitted.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (TTabSheet* page = PageAt(index))
            emit page->Shown();
    });
}

TTabSheet* TJvPageControl::PageAt(int index) const {
    return qobject_cast<TTabSheet*>(widget(index));
}

TTabSheet* TJvPageControl::ActivePage() const {
    return PageAt(currentIndex());
}

void TJvPageControl::SetActivePage(TTabSheet* page) {
    setCurrentWidget(page);
}

// With four pages, current at 2 and page 3 hidden, it tries 3, then (2 + 2) % 4 = 0. The last step
// comes back to the current page, which is the answer when only its tab is visible. A page not in
// the control has index -1, so the search begins at 0.
TTabSheet* TJvPageControl::FindNextPage(TTabSheet* current) const {
    const int start = indexOf(current);
    for (int step = 1; step <= count(); ++step) {
        const int index = (start + step) % count();
        if (isTabVisible(index))
            return PageAt(index);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

TStringGrid::TStringGrid(const QString& name, TriggerTable* table, QWidget* parent)
    : QTableView(parent), table_(table) {
    setObjectName(name);
    setModel(table);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(24);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &TStringGrid::OnSectionMoved);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TStringGrid::OnSectionResized);
    connect(table, &TriggerTable::ColumnWidthsChanged, this, &TStringGrid::ApplyColumnWidths);
    connect(table, &QAbstractItemModel::modelReset, this, &TStringGrid::ApplyColumnWidths);
}

void TStringGrid::ApplyColumnWidths() {
    // setColumnWidth emits sectionResized before it returns; the flag keeps OnSectionResized from
    // writing these widths back as if the user had dragged them.
    applyingWidths_ = true;
    for (int c = 0; c < table_->ColCount(); ++c)
        setColumnWidth(c, table_->ColWidth(c) + 1);
    applyingWidths_ = false;
}

std::vector<int> TStringGrid::ColWidths() const {
    std::vector<int> widths;
    for (int c = 0; c < table_->ColCount(); ++c)
        widths.push_back(table_->ColWidth(c));
    return widths;
}

// When column 1 is dragged to 3, the header goes back from 3 to 1 and the table then moves its
// column from 1 to 3. ColumnMoved comes last, so listeners find the table in its new order.
void TStringGrid::OnSectionMoved(int /*logical*/, int oldVisual, int newVisual) {
    // Undo the header's own move and move the data instead, so that column
    // positions mean the same to the view and to the table.
    QHeaderView* header = horizontalHeader();
    // moveSection emits sectionMoved too; unblocked, the move back would call this method again.
    header->blockSignals(true);
    header->moveSection(newVisual, oldVisual);
    header->blockSignals(false);
    table_->MoveColumn(oldVisual, newVisual);
    emit ColumnMoved(oldVisual, newVisual);
}

// Reverses the extra pixel of ApplyColumnWidths: a section dragged to 80 is stored as 79, and one
// shrunk to 0 as 0, not -1. The logical index can name the table's column because OnSectionMoved
// keeps both orders equal.
void TStringGrid::OnSectionResized(int logical, int /*oldSize*/, int newSize) {
    if (!applyingWidths_)
        table_->SetColWidth(logical, std::max(newSize - 1, 0));
}

// ---------------------------------------------------------------------------

namespace {

// Qt's own dialog gives its detail columns the width of short English texts
// ("128.88 GB", "mp3Folder"); they follow what they hold instead, so that size,
// type and date can always be read. The name column stays the user's to size.
void FitDetailColumns(QFileDialog& dialog) {
    // This is Qt's internal name for its detail view; without such a child the columns keep Qt's
    // widths.
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (list == nullptr)
        return;
    QHeaderView* header = list->header();
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

// A size the user left on a larger screen still fits this one.
QSize BoundedToScreen(QSize size, const QWidget* owner) {
    // Without an owner the primary screen counts. A size of 1040 x 600 on an available 1024 x 768
    // becomes 1024 x 600.
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    return screen == nullptr ? size : size.boundedTo(screen->availableGeometry().size());
}

} // namespace

TOpenDialog::TOpenDialog(const QString& name, const QString& title, const QString& filter,
                         QObject* parent)
    : QObject(parent), title_(title), filter_(filter) {
    setObjectName(name);
}

// An empty path means nothing was chosen; FileName then keeps its earlier value.
bool TOpenDialog::Execute(QWidget* owner) {
    const QString chosen = RunFileDialog(owner, *this);
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    return true;
}

// Qt's own dialog rather than the platform's: it speaks the window's language,
// opens at the size kept for it and can hold the photo preview.
std::unique_ptr<QFileDialog> TOpenDialog::CreateQtDialog(QWidget* owner) const {
    const QString kept = FromNativeSeparators(InitialDir);
    const QString start = !kept.isEmpty() && QFileInfo(kept).isDir() ? kept : DefaultDir;
    auto dialog = std::make_unique<QFileDialog>(owner, Title(), start, ToQtFileFilter(Filter()));
    // Set ahead of the other properties, as Qt asks for this option; FitDetailColumns also looks
    // for a widget of Qt's own dialog.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setViewMode(QFileDialog::Detail);
    FitDetailColumns(*dialog);
    dialog->resize(BoundedToScreen(Size, owner));
    return dialog;
}

// Directory replaces the ExistingFile mode set by the base; Qt heeds ShowDirsOnly only in that
// mode.
std::unique_ptr<QFileDialog> TFolderDialog::CreateQtDialog(QWidget* owner) const {
    std::unique_ptr<QFileDialog> dialog = TOpenDialog::CreateQtDialog(owner);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return dialog;
}

TOpenPictureDialog::TOpenPictureDialog(const QString& name, const QString& title,
                                       const QString& filter, QObject* parent)
    : TOpenDialog(name, title, filter, parent) {
    // Wider by the preview beside the list.
    Size = QSize(1040, 600);
}

// The panel gets a copy of the lookup as it is now, so SetTextLookup has to come first. If the
// dialog has no splitter for the panel, it opens without a preview.
std::unique_ptr<QFileDialog> TOpenPictureDialog::CreateQtDialog(QWidget* owner) const {
    std::unique_ptr<QFileDialog> dialog = TOpenDialog::CreateQtDialog(owner);
    AddPhotoPreview(*dialog, lookup_);
    return dialog;
}

// ---------------------------------------------------------------------------

namespace {

// A simple 48 x 48 page icon: an amethyst disc with a white glyph.
QIcon DrawPageIcon(const std::function<void(QPainter&)>& glyph) {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x9966CC));
    painter.drawEllipse(2, 2, 44, 44);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The glyph starts with a white pen and no fill; a brush it sets ends with this painter and
    // does not reach the next icon.
    glyph(painter);
    return QIcon(pixmap);
}

} // namespace

// The position in icons_ is the number a TTabSheet passes for its icon, so these calls must keep
// their order.
TImageList::TImageList(const QString& name, QObject* parent) : QObject(parent) {
    setObjectName(name);
    // 0: options (sliders), 1: output (arrow into a tray), 2: photo (camera),
    // 3: log (lines of text).
    icons_.push_back(DrawPageIcon([](QPainter& p) {
        for (int y : {16, 24, 32})
            p.drawLine(13, y, 35, y);
        p.setBrush(Qt::white);
        p.drawEllipse(QPoint(18, 16), 2, 2);
        p.drawEllipse(QPoint(30, 24), 2, 2);
        p.drawEllipse(QPoint(22, 32), 2, 2);
    }));
    icons_.push_back(DrawPageIcon([](QPainter& p) {
        p.drawLine(24, 12, 24, 28);
        p.drawLine(18, 22, 24, 28);
        p.drawLine(30, 22, 24, 28);
        p.drawPolyline(QPolygon({QPoint(13, 28), QPoint(13, 35), QPoint(35, 35), QPoint(35, 28)}));
    }));
    icons_.push_back(DrawPageIcon([](QPainter& p) {
        p.drawRoundedRect(12, 17, 24, 17, 3, 3);
        p.drawEllipse(QPoint(24, 25), 5, 5);
        p.drawLine(18, 14, 22, 14);
    }));
    icons_.push_back(DrawPageIcon([](QPainter& p) {
        p.drawRect(15, 11, 18, 26);
        for (int y : {18, 24, 30})
            p.drawLine(19, y, 29, y);
    }));
}

QIcon TImageList::Icon(int index) const {
    if (index < 0 || index >= static_cast<int>(icons_.size()))
        return {};
    return icons_[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------

QString ToQtFileFilter(const QString& filter) {
    // "Photos (*.jpg)|*.jpg;*.JPG|All|*" becomes "Photos (*.jpg *.JPG);;All (*)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Descriptions and patterns alternate; a last part without its partner is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // Qt reads the patterns from the closing parentheses, so a list already in the description
        // is removed before the new one is added.
        description.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)\\s*$")));
        QStringList patterns;
        // Each pattern goes in as written, in lower and in upper case, without repeats: *.jpg
        // gives two entries, * only one.
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            for (const QString& variant : {pattern, pattern.toLower(), pattern.toUpper()})
                if (!patterns.contains(variant))
                    patterns << variant;
        entries << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}
