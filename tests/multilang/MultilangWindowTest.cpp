/*
 * Runs the real main window in several languages and checks what a user reads in it: captions,
 * messages, Qt's own dialog texts, photo previews, and whether captions fit their controls. The
 * language code reaches the window as an argument, and a language file a test relies on is put in
 * the test folder before the window is made. Checks of the log of unknown texts read it after the
 * window is destroyed. The fit checks show the window under the style sheet and gather misfits as
 * text lines, so that one run reports them together.
 */
#include "MultilangTestSupport.h"
#include "UMain.h"

#include "ExifDll.h"
#include "PhotoPreviewPanel.h"
#include "QtTranslations.h"
#include "SampleFlight.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

#include <sstream>

namespace {

// The main window, made with the language named as its first argument.
class MultilangWindow : public MultilangFolder {
protected:
    void UseShippedGermanFile() {
        // QFile::copy refuses to overwrite, which is no obstacle in a fresh folder. A failed
        // assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUINDLE_GERMAN_FILE),
                                PathOf(QStringLiteral("Language_DE.dat"))));
    }
    std::unique_ptr<TFMain> Window(const QString& language) {
        return std::make_unique<TFMain>(QStringList{language});
    }
    // The log's entries after its header, without their line ends.
    std::vector<std::string> LogEntries(const QString& code) const {
        std::string log = Log(code);
        // A wrong header is reported without stopping, so the entries after it are still compared.
        EXPECT_EQ(log.substr(0, kLogHeader.size()), kLogHeader);
        std::vector<std::string> entries;
        // substr throws when its start lies past the end, so the start is capped at the log's
        // size. A log shorter than the header then gives no entries instead of an exception.
        std::istringstream lines(log.substr(std::min(log.size(), kLogHeader.size())));
        // getline cuts at the LF and leaves the CR as the last character, which is why one
        // character comes off. For an empty line, size() - 1 wraps to the largest value and substr
        // still yields an empty string.
        for (std::string line; std::getline(lines, line);)
            entries.push_back(line.substr(0, line.size() - 1)); // drop the CR
        return entries;
    }
};

TEST_F(MultilangWindow, GermanArgumentShowsAGermanWindow) {
    UseShippedGermanFile();
    auto window = Window(QStringLiteral("de"));
    EXPECT_EQ(window->TabReadFile->Caption(), QStringLiteral("Logdatei lesen"));
    // The caption is checked on the page object and on the tab itself, as the two could differ if
    // a translated caption did not reach the tab bar.
    EXPECT_EQ(window->JvPageControl1->tabText(0), QStringLiteral("Logdatei lesen"));
    EXPECT_EQ(window->TabSelectPhoto->Caption(), QStringLiteral("Foto wählen"));
    EXPECT_EQ(window->TabCreateOutput->Caption(), QStringLiteral("Ausgabe erstellen"));
    EXPECT_EQ(window->TabOutputOptions->Caption(), QStringLiteral("Ausgabeoptionen"));
    EXPECT_EQ(window->RzButton1->text(), QStringLiteral("Cam-Trigger-Logdatei lesen..."));
    EXPECT_EQ(window->RzButton2->text(), QStringLiteral("Fotodatei wählen..."));
    EXPECT_EQ(window->BCreateOutputFile->text(), QStringLiteral("Ausgabedatei erstellen..."));
    EXPECT_EQ(window->OpenDialog->Title(), QStringLiteral("Trigger-Logdatei wählen..."));
    EXPECT_EQ(window->OpenPictureDialog->Title(), QStringLiteral("Foto wählen"));
    EXPECT_EQ(window->CBDataFormat->Items()->Strings(2), QStringLiteral("Benutzerdefiniert"));
    EXPECT_EQ(window->CBSeperator->Items()->Strings(1), QStringLiteral("Komma"));
    EXPECT_EQ(window->CBSeperator->Items()->Strings(3), QStringLiteral("Leerzeichen"));
    EXPECT_EQ(window->MultiLang->GetText(QStringLiteral("Unexpected fileformat!")),
              QStringLiteral("Unerwartetes Dateiformat!"));
    // The line feed belongs to the key and must come back at the end of the translation.
    EXPECT_EQ(window->MultiLang->GetText(QStringLiteral("files found.\n")),
              QStringLiteral("Dateien gefunden.\n"));
}

TEST_F(MultilangWindow, GermanFileCoversEveryTextOfTheWindow) {
    UseShippedGermanFile();
    // The window is destroyed at once: making it is enough to look up its texts. The one expected
    // entry pads the name to 40 columns before the colon. Its text is "Tabulator" with one blank,
    // so together with the separator " = " two blanks stand before the equals sign.
    Window(QStringLiteral("de")).reset();
    // A text with a trailing blank never matches a key of the file.
    EXPECT_EQ(LogEntries(QStringLiteral("DE")),
              std::vector<std::string>{"FMain::CBSeperator.Items                :Tabulator  = "});
}

TEST_F(MultilangWindow, GermanFileCoversEveryMessage) {
    UseShippedGermanFile();
    auto window = Window(QStringLiteral("de"));
    // These messages are not captions of the window, so building it does not look them all up and
    // the log test cannot vouch for them. An empty answer from GetString counts as a missing
    // translation. The message is printed on failure, because the loop would otherwise not tell
    // which one is absent.
    for (const char* message : {"Unexpected fileformat!",
                                "ERROR",
                                "Create Output file...",
                                "Using Path:",
                                "Using EXIF time",
                                "Using file time (no EXIF.DLL found!)",
                                "Using file time (--file-time)",
                                "Time Difference:",
                                "files found.\n",
                                "Gathering data. Please wait... (Press ESC to abort)",
                                "File skipped:",
                                "STOPPED: User canceled operation",
                                "of",
                                "matching files found .",
                                "ERROR while reading EXIF information!",
                                "Writing output file",
                                "Finished !",
                                "No trigger event has the start counter:",
                                "No trigger event in the start row:",
                                "Unknown column:",
                                "Start counter outside the log:",
                                "Photo not found:",
                                "EXIF date:",
                                "No EXIF date",
                                "File time:",
                                "No preview"})
        EXPECT_FALSE(window->MultiLang->GetString(AnsiString(message)).isEmpty()) << message;
}

TEST_F(MultilangWindow, CodeWithoutFileLeavesTheWindowEnglishAndLogsEveryText) {
    // The German file is present on purpose: with an unknown code, the window must stay English
    // and not fall back to the one file it could find.
    UseShippedGermanFile();
    auto window = Window(QStringLiteral("zz"));
    EXPECT_EQ(window->TabReadFile->Caption(), QStringLiteral("Read Logfile"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("QZ Vantrix V1.20"));
    window.reset();
    EXPECT_EQ(ReadFile(PathOf(QStringLiteral("Language_ZZ.dat"))), "");
    const std::vector<std::string> entries = LogEntries(QStringLiteral("ZZ"));
    // These are samples from different kinds of property: captions, a dialog title, a list item
    // and an edit text. Further entries in the log are accepted, since each sample is only
    // searched for. The part before the colon is padded to 40 columns, so the blanks count in the
    // comparison.
    for (const std::string& expected : {
             std::string("FMain::Caption                          :QZ Vantrix V1.20 = "),
             std::string("FMain::TabReadFile.Caption              :Read Logfile = "),
             std::string("FMain::RzButton1.Caption                :Read Cam-Trigger logfile... = "),
             std::string("FMain::OpenDialog.Title                 :Select Trigger-Log File... = "),
             std::string("FMain::CBDataFormat.Items               :User defined = "),
             std::string("FMain::EOutputName.Text                 :photolog.txt = "),
         })
        EXPECT_NE(std::find(entries.begin(), entries.end(), expected), entries.end()) << expected;
}

QString CancelText(const QFileDialog& dialog) {
    // Without a button box the result is an empty string, which makes the caller's comparison fail
    // with a readable message instead of crashing.
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    return buttons ? buttons->button(QDialogButtonBox::Cancel)->text() : QString();
}

// Qt's own texts follow the window's language while the window lives: the next
// windows, in English and in a language Qt has no texts for, are English again,
// without an error.
TEST_F(MultilangWindow, QtsOwnDialogTextsFollowTheWindowsLanguage) {
    // The German texts come from a file of the Qt installation. Where it is absent the test is
    // skipped, since a failure would say nothing about the window.
    if (QtTranslationFile(QStringLiteral("DE")).isEmpty())
        GTEST_SKIP() << "Qt's German texts (qtbase_de.qm, Debian package qt6-translations-l10n) "
                        "are not installed";
    auto german = Window(QStringLiteral("de"));
    auto dialog = german->OpenDialog->CreateQtDialog(german.get());
    EXPECT_EQ(dialog->labelText(QFileDialog::LookIn), QStringLiteral("Suchen in:"));
    // The ampersand marks the keyboard shortcut and is part of the text that labelText returns.
    EXPECT_EQ(dialog->labelText(QFileDialog::FileName), QStringLiteral("Datei&name:"));
    EXPECT_EQ(CancelText(*dialog), QStringLiteral("Abbrechen"));
    // The window is the dialog's parent and deletes its children. Were it destroyed first, this
    // pointer would be left holding a deleted dialog and would delete it a second time.
    dialog.reset();
    german.reset();

    // Both codes are tried after the German window has gone, so a translator left installed in the
    // application would show up here as German text. The variable dialog outlives the loop body
    // while the window does not, which is why it is emptied in every round.
    for (const QString& code : {QStringLiteral("en"), QStringLiteral("zz")}) {
        auto other = Window(code);
        dialog = other->OpenPictureDialog->CreateQtDialog(other.get());
        EXPECT_EQ(dialog->labelText(QFileDialog::LookIn), QStringLiteral("Look in:"))
            << code.toStdString();
        EXPECT_EQ(CancelText(*dialog), QStringLiteral("Cancel"));
        dialog.reset(); // a child of the window, so it goes first
    }
}

// The user highlights photos in the German window's photo dialog, as with a
// click in its list, and reads each one's capture time beside the list.
TEST_F(MultilangWindow, PhotoDialogPreviewsTheHighlightedPhotoInTheWindowsLanguage) {
    UseShippedGermanFile();
    QTemporaryDir photos;
    const QString dated = photos.filePath(QStringLiteral("IMG_0001.JPG"));
    WriteSampleJpeg(dated, QDateTime(QDate(2016, 5, 12), QTime(10, 22, 33)));
    // The second photo carries no date, so that the preview has to say so instead of keeping the
    // date of the first one.
    const QString undated = photos.filePath(QStringLiteral("IMG_0002.JPG"));
    WriteSampleJpeg(undated, std::nullopt);

    auto window = Window(QStringLiteral("de"));
    window->show(); // the first show loads the EXIF plugin
    // Without the plugin's function no date could be read, and the checks below would fail for a
    // reason that has nothing to do with the preview.
    ASSERT_NE(ExifReadDateProc, nullptr);
    // The start folder is set before the dialog is created from these settings.
    window->OpenPictureDialog->InitialDir = photos.path();
    auto dialog = window->OpenPictureDialog->CreateQtDialog(window.get());
    auto* panel = dialog->findChild<PhotoPreviewPanel*>();
    ASSERT_NE(panel, nullptr);
    // The list and the model are found by the names and types used inside Qt's own widget dialog;
    // a native system dialog would have no such children.
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_TRUE(list != nullptr && model != nullptr);
    dialog->show();
    // The spy exists before the first photo is highlighted. The preview reports through the signal
    // Shown, and wait() runs the event loop until it comes or ten seconds have passed.
    QSignalSpy shown(panel, &PhotoPreviewPanel::Shown);
    const auto timeShown = [panel] {
        return panel->findChild<QLabel*>(QStringLiteral("PreviewTime"))->text();
    };

    list->setCurrentIndex(model->index(dated));
    ASSERT_TRUE(shown.wait(10000));
    // The time shown is the one written into the photo, 10:22:33, with no shift for a time zone.
    EXPECT_EQ(timeShown(), QStringLiteral("EXIF-Datum: 2016-05-12 10:22:33"));
    EXPECT_FALSE(panel->findChild<QLabel*>(QStringLiteral("PreviewPicture"))->pixmap().isNull());

    // Going from a dated to an undated photo proves that the old date is replaced.
    list->setCurrentIndex(model->index(undated));
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(timeShown(), QStringLiteral("Kein EXIF-Datum"));
    dialog.reset();
}

// However a photo becomes the one the dialog would open, the preview shows it:
// the arrow keys in the list, a name typed into the name field, a name the
// field's completer finishes; an unfinished name empties the preview.
TEST_F(MultilangWindow, PhotoDialogPreviewFollowsKeysTypedAndCompletedNames) {
    QTemporaryDir photos;
    // With the working folder beside the photos' folder, Qt's dialog lists the
    // photos' folder itself among its chosen files next to a completed name,
    // and its Open button then goes into that folder instead of opening the
    // photo; the preview, which follows what the dialog would open, stays
    // empty. The test works from a folder of its own.
    const QString workingFolder = QDir::currentPath();
    QDir::setCurrent(photos.path());
    // The guard also runs when an assertion leaves the test early. It is declared after the
    // temporary folder, so it is destroyed first and the process has left that folder before it is
    // removed.
    const auto restoreWorkingFolder = qScopeGuard([&] { QDir::setCurrent(workingFolder); });
    WriteSampleJpeg(photos.filePath(QStringLiteral("IMG_0001.JPG")),
                    QDateTime(QDate(2016, 5, 12), QTime(10, 22, 33)));
    WriteSampleJpeg(photos.filePath(QStringLiteral("IMG_0002.JPG")), std::nullopt);
    // Its first letters differ from those of the other two photos, so that typing PAN leaves the
    // completer a single match.
    WriteSampleJpeg(photos.filePath(QStringLiteral("PANO_0001.JPG")),
                    QDateTime(QDate(2016, 5, 12), QTime(11, 0, 0)));

    auto window = Window(QStringLiteral("en"));
    window->show(); // the first show loads the EXIF plugin
    window->OpenPictureDialog->InitialDir = photos.path();
    auto dialog = window->OpenPictureDialog->CreateQtDialog(window.get());
    auto* panel = dialog->findChild<PhotoPreviewPanel*>();
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog->findChild<QFileSystemModel*>();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(panel != nullptr && list != nullptr && model != nullptr && name != nullptr);
    // This spy is set up before the dialog is shown, as the folder may be read while show() is
    // still running.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dialog->show();
    // wait() only notices signals that arrive while it waits. The count is looked at first, or a
    // folder that has already loaded would cost ten seconds and then fail.
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(10000));
    QSignalSpy shown(panel, &PhotoPreviewPanel::Shown);
    // Joins name and time with a bar so that one comparison covers both labels. An empty preview
    // reads as "|".
    const auto preview = [panel] {
        return (panel->findChild<QLabel*>(QStringLiteral("PreviewName"))->text() + u'|' +
                panel->findChild<QLabel*>(QStringLiteral("PreviewTime"))->text())
            .toStdString();
    };
    // Uses EXPECT because googletest's ASSERT macros return without a value, which a function with
    // a result does not allow. After a timeout the old preview is returned and compared, so the
    // failure shows both texts.
    const auto previewAfterLoad = [&] {
        EXPECT_TRUE(shown.wait(10000));
        return preview();
    };

    // The typed name comes first, while no photo is highlighted, so this preview can only come
    // from the name field.
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("IMG_0002.JPG"));
    EXPECT_EQ(previewAfterLoad(), "IMG_0002.JPG|No EXIF date");

    list->setFocus();
    list->setCurrentIndex(model->index(photos.filePath(QStringLiteral("IMG_0001.JPG"))));
    EXPECT_EQ(previewAfterLoad(), "IMG_0001.JPG|EXIF date: 2016-05-12 10:22:33");
    // The key starts from IMG_0001.JPG, highlighted just before, and moves to the next row, which
    // holds IMG_0002.JPG.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(previewAfterLoad(), "IMG_0002.JPG|No EXIF date");

    name->setFocus();
    name->clear();
    QTest::keyClicks(name, QStringLiteral("PAN"));
    // There is no wait here: the preview has to be empty as soon as the last key is handled,
    // because PAN names no photo.
    EXPECT_EQ(preview(), "|");
    QCompleter* completer = name->completer();
    ASSERT_NE(completer, nullptr);
    // The completer finds its matches after the typing, so the test keeps the event loop running
    // until exactly one, PANO_0001.JPG, is there.
    ASSERT_TRUE(QTest::qWaitFor([completer] { return completer->completionCount() == 1; }));
    // Sends the signal that choosing the entry in the completer's list would send, without having
    // to open and click that list.
    emit completer->activated(completer->currentCompletion());
    EXPECT_EQ(previewAfterLoad(), "PANO_0001.JPG|EXIF date: 2016-05-12 11:00:00");
    dialog.reset();
}

} // namespace
namespace {

// Where a caption does not fit its control, one line each.
class CaptionFit {
public:
    void Tabs(QTabBar* bar) {
        for (int i = 0; i < bar->count(); ++i) {
            // The option is filled by hand because QTabBar's own initStyleOption is protected, and
            // initFrom sets only what widgets have in common. Shape, icon and text are what the
            // style works from when it places the caption inside the tab.
            QStyleOptionTab option;
            option.initFrom(bar);
            option.rect = bar->tabRect(i);
            option.text = bar->tabText(i);
            option.icon = bar->tabIcon(i);
            option.iconSize = bar->iconSize();
            option.shape = bar->shape();
            Check(bar->tabText(i), bar->fontMetrics(),
                  bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar).width());
        }
    }
    void Button(QPushButton* button) {
        QStyleOptionButton option;
        option.initFrom(button);
        const int room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        // A caption may have several lines, and the button needs room for the widest, not for
        // their sum. Each line is therefore measured alone; the optional CR is cut off with the LF
        // so that it adds no width.
        for (const QString& line : button->text().split(QRegularExpression("\r?\n")))
            Check(line, button->fontMetrics(), room);
    }
    void Combo(QComboBox* box) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        const int room =
            box->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box)
                .width();
        // Every item is measured, not just the current one, as a user may choose any of them and
        // the edit field must then show it whole.
        for (int i = 0; i < box->count(); ++i)
            Check(box->itemText(i), box->fontMetrics(), room);
    }
    // A label grows with its text; it must stay clear of the controls beside it.
    void Label(QLabel* label) {
        // The rectangle is built from the text's width, not from the label's present size, which
        // may be smaller and would hide an overlap. A label at x = 10 with 50 px of text reaches
        // right() = 59.
        const QRect text(label->pos(), QSize(label->fontMetrics().horizontalAdvance(label->text()),
                                             label->height()));
        if (text.right() > label->parentWidget()->width())
            problems_ << label->text() + " runs past its page";
        for (QObject* object : label->parentWidget()->children()) {
            // Children that are no widgets, such as layouts, give a null pointer here. Visibility
            // is asked relative to the page, so that a control hidden on purpose does not count as
            // a neighbour.
            auto* other = qobject_cast<QWidget*>(object);
            if (other != nullptr && other != label && other->isVisibleTo(label->parentWidget()) &&
                other->geometry().intersects(text))
                problems_ << label->text() + " runs into " + other->objectName();
        }
    }
    const QStringList& Problems() const { return problems_; }

private:
    void Check(const QString& text, const QFontMetrics& metrics, int room) {
        // A caption exactly as wide as its room still fits. One of 50 px in a room of 40 px is
        // noted as "text: 50 px in 40 px".
        const int width = metrics.horizontalAdvance(text);
        if (width > room)
            problems_ << QStringLiteral("%1: %2 px in %3 px").arg(text).arg(width).arg(room);
    }
    QStringList problems_;
};

// Where the captions of the window in the language do not fit their controls,
// measured with the window's fonts and look: clipped tabs, buttons or list items,
// labels running into their neighbours.
QStringList CaptionProblems(TFMain& window) {
    QFile style(QStringLiteral(QUINDLE_STYLE_SHEET));
    EXPECT_TRUE(style.open(QIODevice::ReadOnly));
    // The sheet is set before the window is shown and measured, since it can change fonts and
    // paddings. It belongs to the whole application, so the guard below takes it away again for
    // the tests that follow.
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    const auto plainLook = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    QTabWidget* pages = window.JvPageControl1;
    // A hidden tab has no rectangle on the bar and could not be measured, so all of them are made
    // visible first.
    for (int page = 0; page < pages->count(); ++page)
        pages->setTabVisible(page, true);
    window.show();
    CaptionFit fit;
    fit.Tabs(pages->tabBar());
    // A page is laid out at its size when it is the one shown.
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        QWidget* shown = pages->currentWidget();
        // findChildren searches the page to any depth, so controls inside group boxes and panels
        // are measured too.
        for (QPushButton* button : shown->findChildren<QPushButton*>())
            fit.Button(button);
        for (QComboBox* box : shown->findChildren<QComboBox*>())
            fit.Combo(box);
        for (QLabel* label : shown->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                fit.Label(label);
    }
    return fit.Problems();
}

TEST_F(MultilangWindow, EveryGermanCaptionFitsItsControl) {
    UseShippedGermanFile();
    auto window = Window(QStringLiteral("de"));
    const QStringList problems = CaptionProblems(*window);
    // All misfits are printed together, one per line.
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

TEST_F(MultilangWindow, EveryEnglishCaptionFitsItsControl) {
    // No language file is put in the folder: the English captions are the window's own.
    auto window = Window(QStringLiteral("en"));
    const QStringList problems = CaptionProblems(*window);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

} // namespace
