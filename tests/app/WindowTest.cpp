/*
 * Tests the main window through WindowDriver: what each step of the wizard shows, which tabs it
 * opens or takes back, and how the table, the column switches and the start counter follow the log
 * that was read. The fixture gives each test its own folder and its own window, already shown.
 * Part of the state lies outside the window, in the globals ColumnCheckBoxes, FirstShow, Updating
 * and StopRequested, so tests that set such a flag choose its value themselves. Later pages are
 * reached in the user's order: a log first, then a photo.
 */
#include "WindowDriver.h"

#include "Platform.h"
#include "TestSupport.h"
#include "TriggerTable.h"

#include <QDir>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Seven columns and two events. The trailing zero of "271.0" matters: the load test expects the
// table to show it as "271".
const std::string kExample =
    "#Counter;Time;Longitude;Latitude;GPSAltitude[m](raw);BaroAltitude[m];Compass[deg]\r\n"
    "1;2016-05-12T10:22:33;10.0001;50.0002;100.5;12.5;271.0\r\n"
    "2;2016-05-12T10:22:35;10.0003;50.0004;100.8;12.7;270.5\r\n";

const QString kReadLogfile = QStringLiteral("Read Logfile");
const QString kSelectPhoto = QStringLiteral("Select Photo");
const QString kCreateOutput = QStringLiteral("Create Output file");
const QString kOutputOptions = QStringLiteral("Change Output options");

// Counts the filled slots of the global ColumnCheckBoxes; a slot without a column holds null. With
// the example log seven slots are filled, before any load none.
int SwitchCount() {
    int count = 0;
    for (QCheckBox* box : ColumnCheckBoxes)
        count += box != nullptr;
    return count;
}

class WindowTest : public testing::Test {
protected:
    // A fatal check in SetUp keeps the test body from running without a folder. The window is
    // shown here, so the work of its first show is done before a test looks at it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        driver.Show();
    }

    QString Example() { return WriteLog(dir, QStringLiteral("example.txt"), kExample); }

    // A log read and a photo chosen: all four tabs visible.
    void EnterReadyState() {
        driver.ReadLog(Example());
        driver.ChoosePhoto(WriteFile(dir, QStringLiteral("IMG_0001.JPG"), "jpeg"));
        ASSERT_EQ(driver.VisibleTabs().size(), 4);
        // Later checks count messages from zero, so whatever the way here recorded is dropped.
        driver.ClearMessages();
    }

    // Declared before the driver and therefore destroyed after it: the window is gone before the
    // folder with its files is removed.
    QTemporaryDir dir;
    WindowDriver driver;
};

} // namespace

TEST_F(WindowTest, StartsOnTheFirstPageWithItsComponents) {
    TFMain& w = driver.Window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QZ Vantrix V1.20"));
    EXPECT_EQ(driver.VisibleTabs(), QStringList{kReadLogfile});
    EXPECT_EQ(driver.ActivePageName(), QStringLiteral("TabReadFile"));
    EXPECT_EQ(w.RzButton1->text(), QStringLiteral("Read Cam-Trigger logfile..."));
    EXPECT_EQ(w.RzButton1->size(), QSize(221, 93));
    EXPECT_EQ(w.EOutputName->text(), QStringLiteral("photolog.txt"));
    // Qt's index for a combo box with nothing selected: no data format is preset.
    EXPECT_EQ(w.CBDataFormat->currentIndex(), -1);
    // The trailing blank belongs to the expected text.
    EXPECT_EQ(w.CBSeperator->itemText(0), QStringLiteral("Tabulator "));
    EXPECT_TRUE(w.Grid->isHidden());
    // Before a log is read the table is one cell, not empty, so code that walks it meets one
    // column and one row.
    EXPECT_EQ(w.Table()->ColCount(), 1);
    EXPECT_EQ(w.Table()->RowCount(), 1);
    EXPECT_EQ(SwitchCount(), 0);
    // Both flags are read after the fixture's Show(), so zero is what the first show leaves
    // behind.
    EXPECT_EQ(FirstShow, 0);
    EXPECT_EQ(Updating, 0);
    // The lookup goes by object name, so a renamed or dropped component fails here with its name
    // in the message, including those that draw nothing, such as the dialogs and the image list.
    for (const char* name :
         {"JvAppRegistryStorage1", "JvFormStorage1", "OpenPictureDialog", "JvPageControl1",
          "TabReadFile", "TabSelectPhoto", "TabOutputOptions", "RzButton1", "Label2",
          "EPhotoFilename", "Label3", "EOutputName", "CBDataFormat", "Label4", "Label6",
          "CBSeperator", "TabCreateOutput", "BCreateOutputFile", "ProgressBar", "MInfo", "Label7",
          "RzButton2", "Grid", "Panel1", "Label5", "Label1", "EFirstPosition", "ImageList1",
          "OpenDialog", "LPreview1", "Label8", "LPreview2", "MultiLang"})
        EXPECT_NE(w.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(WindowTest, ExampleLoadsIntoTheTableAndOpensSelectPhoto) {
    driver.ReadLog(Example());
    TFMain& w = driver.Window();
    EXPECT_TRUE(driver.Messages().empty());
    EXPECT_EQ(driver.DialogTitles(), QStringList{QStringLiteral("Select Trigger-Log File...")});
    EXPECT_EQ(driver.VisibleTabs(), (QStringList{kReadLogfile, kSelectPhoto}));
    EXPECT_EQ(driver.ActivePageName(), QStringLiteral("TabSelectPhoto"));
    // The folder is kept with its closing separator and in the platform's own notation.
    EXPECT_EQ(w.OpenDialog->InitialDir, QDir::toNativeSeparators(dir.path() + QLatin1Char('/')));

    const TriggerTable& table = *w.Table();
    ASSERT_EQ(table.ColCount(), 7);
    // The header takes row 0 and is not counted, so the two events are rows 1 and 2.
    EXPECT_EQ(table.DataRowCount(), 2);
    // Cell takes the column first, then the row: column 6 of the first event, read from "271.0".
    // The next check takes column 1 of the second event.
    EXPECT_EQ(table.Cell(6, 1), QStringLiteral("271"));
    EXPECT_EQ(table.Cell(1, 2), QStringLiteral("2016-05-12T10:22:35"));
    EXPECT_EQ(w.Grid->model()->headerData(4, Qt::Horizontal), QStringLiteral("GPSAltitude[m](raw)"));

    EXPECT_EQ(SwitchCount(), 7);
    // The range comes from the Counter column, here 1 and 2, and the value starts at the first
    // event's counter.
    EXPECT_EQ(w.EFirstPosition->minimum(), 1);
    EXPECT_EQ(w.EFirstPosition->maximum(), 2);
    EXPECT_EQ(w.EFirstPosition->value(), 1);
    EXPECT_FALSE(w.Grid->isHidden());
    EXPECT_FALSE(w.Panel1->isHidden());
}

// Each column as wide as its widest text plus 10, the time's data wider than its
// name; each switch by the placement rule under its column's middle. The figures
// are those of DejaVu Sans at 11 pixels, which stands in for Tahoma 8 pt on the
// offscreen platform with the fonts that scripts/install-deps.sh installs.
TEST_F(WindowTest, ExampleColumnWidthsAndSwitchPositions) {
    driver.ReadLog(Example());
    TFMain& w = driver.Window();
    const QFontInfo font(w.Grid->font());
    // Text widths depend on the font, so with any other family or size the figures below would
    // fail without a fault in the layout.
    if (font.family() != QStringLiteral("DejaVu Sans") || font.pixelSize() != 11)
        GTEST_SKIP() << "the figures are for DejaVu Sans at 11 px, the grid draws in "
                     << font.family().toStdString() << " at " << font.pixelSize() << " px";
    // Counter, 2016-05-12T10:22:33, Longitude, Latitude, GPSAltitude[m](raw),
    // BaroAltitude[m], Compass[deg]
    const int widths[] = {54, 130, 65, 55, 123, 97, 90};
    // The widths above lead to these positions: column 0 spans 0 to 54, its middle is 27 and the
    // switch sits at 28; column 6 spans 524 to 614, its middle is 569 and the switch sits at 572.
    const int switchX[] = {28, 121, 219, 279, 368, 478, 572};
    ASSERT_EQ(w.Table()->ColCount(), 7);
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(w.Table()->ColWidth(c), widths[c]) << c;
        // Fatal, because the next line dereferences the switch.
        ASSERT_NE(ColumnCheckBoxes[static_cast<size_t>(c)], nullptr);
        EXPECT_EQ(ColumnCheckBoxes[static_cast<size_t>(c)]->x(), switchX[c]) << c;
    }
}

TEST_F(WindowTest, StartCounterRangeFollowsTheCounters) {
    // The second case runs backwards to tell two rules apart: the limits are the smallest and
    // largest counter, 2 and 9, while the value is the counter of the first row, 9, not the
    // minimum.
    const struct {
        const char* counters[3];
        double minimum, maximum, value;
    } cases[] = {{{"5", "60", "120"}, 5, 120, 5}, {{"9", "4", "2"}, 2, 9, 9}};
    for (const auto& c : cases) {
        std::string text = "#Counter;Time;V\n";
        for (const char* counter : c.counters)
            text += std::string(counter) + ";t;1\n";
        // Both logs go through the same window, so the second load must also pull the range in,
        // from 5..120 down to 2..9.
        driver.ReadLog(WriteLog(dir, QStringLiteral("counters.txt"), text));
        EXPECT_EQ(driver.Window().EFirstPosition->minimum(), c.minimum);
        EXPECT_EQ(driver.Window().EFirstPosition->maximum(), c.maximum);
        EXPECT_EQ(driver.Window().EFirstPosition->value(), c.value);
    }
}

TEST_F(WindowTest, ChoosingAPhotoOpensTheLastTwoPages) {
    driver.ReadLog(Example());
    const QString photo = WriteFile(dir, QStringLiteral("IMG_0001.JPG"), "jpeg");
    driver.ChoosePhoto(photo);
    TFMain& w = driver.Window();
    // Last, since the title of the log dialog was recorded before it.
    EXPECT_EQ(driver.DialogTitles().last(), QStringLiteral("Select photo"));
    EXPECT_EQ(w.EPhotoFilename->text(), QDir::toNativeSeparators(photo));
    EXPECT_EQ(w.OpenPictureDialog->InitialDir,
              QDir::toNativeSeparators(dir.path() + QLatin1Char('/')));
    EXPECT_EQ(driver.VisibleTabs(),
              (QStringList{kReadLogfile, kSelectPhoto, kCreateOutput, kOutputOptions}));
    // Both output pages become reachable at once, but the wizard moves to the one that creates the
    // file, not to the options behind it.
    EXPECT_EQ(driver.ActivePageName(), QStringLiteral("TabCreateOutput"));
}

TEST_F(WindowTest, ABackslashOutsideWindowsStaysInThePhotoPathAndFolder) {
    if (kThisPlatform == Platform::Windows)
        GTEST_SKIP() << "a backslash separates folders on Windows";
    driver.ReadLog(Example());
    // A folder and a file whose names hold a backslash. Treating it as a separator would split
    // "May\2016" in two and cut the photo's name down to "b.jpg".
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("May\\2016")));
    const QString photo = WriteFile(dir, QStringLiteral("May\\2016/a\\b.jpg"), "jpeg");
    driver.ChoosePhoto(photo);
    TFMain& w = driver.Window();
    EXPECT_EQ(w.EPhotoFilename->text(), photo);
    // Only the file name is cut off; the folder keeps its backslash and ends in a slash.
    EXPECT_EQ(w.OpenPictureDialog->InitialDir, dir.path() + QStringLiteral("/May\\2016/"));
}

TEST_F(WindowTest, CancelledDialogsChangeNothing) {
    // An empty path is what the dialog returns when it is cancelled. Here it comes before any log
    // was read, below after one, so both starting points are covered.
    driver.ReadLog(QString());
    EXPECT_EQ(driver.VisibleTabs(), QStringList{kReadLogfile});
    EXPECT_TRUE(driver.Window().OpenDialog->InitialDir.isEmpty());

    driver.ReadLog(Example());
    driver.ChoosePhoto(QString());
    EXPECT_EQ(driver.VisibleTabs(), (QStringList{kReadLogfile, kSelectPhoto}));
    EXPECT_EQ(driver.ActivePageName(), QStringLiteral("TabSelectPhoto"));
    EXPECT_TRUE(driver.Window().EPhotoFilename->text().isEmpty());
}

// Each malformed log, read in the Ready state, reports the format error and
// returns the wizard to its first state; the photo path and the switches of the
// last good load stay. A good load afterwards brings back only "Select Photo".
TEST_F(WindowTest, MalformedLogsReturnToTheFirstState) {
    // The last entry is 101 fields: 100 semicolons separate one more field than there are
    // semicolons.
    const std::string malformed[] = {
        "#C;T;V\n1;a;10,25\n",          // decimal comma
        "#C;T;V\n",                     // only a header
        "#C;T;V\n\n1;a\n# 1;2;3\n",     // only skipped lines
        "Counter;Time;V\n1;a;1\n",      // header without "#"
        "\n#C;T;V\n1;a;1\n",            // empty first line
        "#" + std::string(100, ';') + "\n1\n", // more than 100 fields
    };
    EnterReadyState();
    const QString photo = driver.Window().EPhotoFilename->text();
    // Comparing this pointer later shows that the switches are the same objects, not new ones
    // built with the same count.
    QCheckBox* firstSwitch = ColumnCheckBoxes[0];
    for (const std::string& text : malformed) {
        driver.ReadLog(WriteLog(dir, QStringLiteral("bad.txt"), text));
        // Messages are cleared at the end of each pass, so one means one for this log. Fatal,
        // because the entry is read next.
        ASSERT_EQ(driver.Messages().size(), 1u) << text;
        // The message, then on a line of its own what the reader found where.
        const QStringList message = driver.Messages()[0].text.split(QLatin1Char('\n'));
        ASSERT_EQ(message.size(), 2) << text;
        EXPECT_EQ(message[0], QStringLiteral("Unexpected fileformat!"));
        EXPECT_FALSE(message[1].isEmpty());
        EXPECT_EQ(driver.Messages()[0].caption, QStringLiteral("ERROR"));
        EXPECT_EQ(driver.Messages()[0].icon, QMessageBox::Critical);
        // Only the first pass starts with four tabs; the later ones check that a further bad log
        // leaves the wizard in its first state.
        EXPECT_EQ(driver.VisibleTabs(), QStringList{kReadLogfile}) << text;
        EXPECT_EQ(driver.ActivePageName(), QStringLiteral("TabReadFile"));
        EXPECT_EQ(driver.Window().EPhotoFilename->text(), photo);
        EXPECT_EQ(ColumnCheckBoxes[0], firstSwitch);
        EXPECT_EQ(SwitchCount(), 7);
        EXPECT_TRUE(driver.Window().Grid->isHidden());
        driver.ClearMessages();
    }
    // The photo path is still in its field, yet the output pages stay closed: after a failed load
    // the photo has to be chosen again.
    driver.ReadLog(Example());
    EXPECT_EQ(driver.VisibleTabs(), (QStringList{kReadLogfile, kSelectPhoto}));
    EXPECT_EQ(driver.ActivePageName(), QStringLiteral("TabSelectPhoto"));
}

TEST_F(WindowTest, AnUnreadableFileIsReportedByNameAndChangesNoPage) {
    EnterReadyState();
    driver.Window().JvPageControl1->SetActivePage(driver.Window().TabReadFile);
    // An empty file counts as unreadable, not as malformed: the message names the file and the
    // wizard keeps its state, whereas a malformed log would close three tabs and hide the grid.
    for (const QString& path : {dir.filePath(QStringLiteral("missing.txt")),
                                WriteLog(dir, QStringLiteral("empty.txt"), "")}) {
        driver.ReadLog(path);
        ASSERT_EQ(driver.Messages().size(), 1u);
        EXPECT_TRUE(driver.Messages()[0].text.contains(QFileInfo(path).fileName()))
            << driver.Messages()[0].text.toStdString();
        EXPECT_EQ(driver.VisibleTabs().size(), 4);
        EXPECT_FALSE(driver.Window().Grid->isHidden());
        EXPECT_EQ(driver.Window().Table()->ColCount(), 7);
        EXPECT_EQ(SwitchCount(), 7);
        driver.ClearMessages();
    }
}

TEST_F(WindowTest, ALogWithFewerColumnsReplacesTableAndSwitches) {
    driver.ReadLog(Example());
    // QPointer turns null when its object is deleted, so the check after the second load tells a
    // destroyed switch from one that is merely hidden or dropped from the array.
    QPointer<QCheckBox> oldSwitch = ColumnCheckBoxes[6];
    driver.ReadLog(WriteLog(dir, QStringLiteral("five.txt"), "#A;B;C;D;E\n1;x;2;3;4\n"));
    EXPECT_TRUE(oldSwitch.isNull());
    EXPECT_EQ(driver.Window().Table()->ColCount(), 5);
    EXPECT_EQ(driver.Window().Table()->DataRowCount(), 1);
    EXPECT_EQ(SwitchCount(), 5);
    // Looks at the panel's children as well as the array: a switch left behind on the panel would
    // make this more than five.
    EXPECT_EQ(driver.Window().Panel1->findChildren<QCheckBox*>().size(), 5);
}

TEST_F(WindowTest, EscapeFromAnyControlSetsTheStopFlagAndReachesTheControl) {
    TFMain& w = driver.Window();
    driver.ReadLog(Example());
    // The flag is global and may hold a value from an earlier run; without the reset the check for
    // 1 could pass without the key.
    StopRequested = 0;
    struct KeyRecorder : QObject {
        int escapes = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                ++escapes;
            // False lets the event travel on, so the recorder watches without changing what the
            // control receives.
            return false;
        }
    } recorder;
    w.EPhotoFilename->installEventFilter(&recorder);
    QTest::keyClick(w.EPhotoFilename, Qt::Key_Escape);
    EXPECT_EQ(StopRequested, 1);
    // At least one, since the test does not fix how many times the control may see the same press.
    EXPECT_GE(recorder.escapes, 1);
}

TEST_F(WindowTest, OnlyTheFirstShowDoesItsWork) {
    TFMain& w = driver.Window();
    // Serves as a marker: the first show leaves 0 here, as the start test checks, so a repeated
    // run of that work would be expected to wipe out the 1.
    Updating = 1;
    w.hide();
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Updating, 1);
    // Global as well, so it is put back for the tests that follow.
    Updating = 0;
}

// Name, size, type and date of every file can be read without widening the
// dialog or a column, in both dialogs at the size they open at on a screen that
// holds it (the test's screen is smaller).
TEST_F(WindowTest, FileDialogsOpenInDetailsWithEveryColumnReadable) {
    if (kThisPlatform == Platform::Windows)
        GTEST_SKIP() << "the dialogs' first size is measured in the Linux build's font; "
                        "wine's stand-in fonts are wider than Windows' own";
    // A long name with a seven-digit size, and below it another long name with a small size, give
    // the columns something wide to fit.
    WriteFile(dir, QStringLiteral("trigger of the first flight.txt"), std::string(1234567, 'x'));
    WriteFile(dir, QStringLiteral("IMG_0001 of the first flight.JPG"), std::string(706, 'x'));
    TFMain& w = driver.Window();
    for (TOpenDialog* settings :
         std::initializer_list<TOpenDialog*>{w.OpenDialog, w.OpenPictureDialog}) {
        settings->InitialDir = dir.path();
        const auto dialog = settings->CreateQtDialog(&w);
        // The name Qt's own file dialog gives its details list; a native dialog would offer no
        // such child to look for.
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_TRUE(list != nullptr && model != nullptr);
        // Set up before the dialog is shown, as the folder is loaded in the background. wait()
        // sees only signals still to come, so the count is checked first for one that has already
        // arrived.
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        // Brings back the stored size, which may have been cut to the test's smaller screen when
        // the dialog was created.
        dialog->resize(settings->Size);
        dialog->show();
        ASSERT_TRUE(loaded.count() > 0 || loaded.wait(10000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(list->isVisible()) << "the details view";

        const QHeaderView* header = list->header();
        // sizeHintForColumn is protected in QTreeView but public in its base class, hence the
        // second pointer to the same list.
        const QAbstractItemView* view = list;
        for (int column = 0; column < 4; ++column)
            EXPECT_GE(header->sectionSize(column), view->sizeHintForColumn(column))
                << settings->objectName().toStdString() << ", column " << column;
        // The right edge of the last column must lie inside the viewport, otherwise the date could
        // be read only after scrolling.
        EXPECT_LE(header->sectionViewportPosition(3) + header->sectionSize(3),
                  list->viewport()->width())
            << settings->objectName().toStdString();
    }
}

TEST_F(WindowTest, ADialogSizeFromALargerScreenIsCutToThisOne) {
    TFMain& w = driver.Window();
    // Wider and higher than the test's screen, as a size saved on another machine could be; both
    // sides have to be cut.
    w.OpenDialog->Size = QSize(5000, 4000);
    const auto dialog = w.OpenDialog->CreateQtDialog(&w);
    const QSize screen = w.screen()->availableGeometry().size();
    EXPECT_LE(dialog->width(), screen.width());
    EXPECT_LE(dialog->height(), screen.height());
}
