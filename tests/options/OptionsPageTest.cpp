// The options page driven through the real main window.

#include "ColumnArrangement.h"
#include "GridCellDelegate.h"
#include "Seams.h"
#include "TestSupport.h"
#include "TriggerTable.h"
#include "UMain.h"

#include <QHeaderView>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The leading # belongs to the log format: the table's column names come back without it, as
// kFileOrder lists them.
const QString kHeader =
    "#Counter;Time;Longitude;Latitude;GPSAltitude[m](raw);BaroAltitude[m];Compass[deg]";
// Lines end in CRLF, and the last compass cells vary in form on purpose: 271.0 must come out as
// 271 in the preview, while 270.5 keeps its fraction.
const QString kExample = kHeader + "\r\n1;2016-05-12T10:22:33;10.0001;50.0002;100.5;12.5;271.0"
                                   "\r\n2;2016-05-12T10:22:35;10.0003;50.0004;100.8;12.7;270.5"
                                   "\r\n3;2016-05-12T10:22:37;10.0005;50.0006;101.1;12.9;270\r\n";
const QStringList kFileOrder{
    "Counter",         "Time",        "Longitude", "Latitude", "GPSAltitude[m](raw)",
    "BaroAltitude[m]", "Compass[deg]"};
// Prefix of the button text once a layout has been applied, with the format name in brackets after
// it. Before that the button reads "Create Output file..." without the line breaks, so tests for
// the unapplied state compare against that literal instead.
const QString kCaption = "Create Output file...\r\n\r\n";

// Drives the real main window by clicking its buttons. Message boxes and file dialogs are replaced
// by handlers, so warnings collect in messages and each dialog answers with nextFile. Set nextFile
// before the click that opens a dialog.
class OptionsPage : public ::testing::Test {
protected:
    void SetUp() override {
        // Both handlers are installed before the window exists, so that a box or dialog raised
        // during its construction would also be caught rather than block the run.
        SetMessageBoxHandler(
            [this](const MessageBoxRequest& request) { messages << request.text; });
        SetFileDialogHandler([this](QWidget*, const TOpenDialog&) { return nextFile; });
        window = std::make_unique<TFMain>();
        window->show();
    }
    void TearDown() override {
        // The window goes first, while the handlers still stand. They capture this fixture, so
        // they must be cleared before it is destroyed or a later call would reach a dead object.
        window.reset();
        SetMessageBoxHandler({});
        SetFileDialogHandler({});
    }

    // Writes the text as log.txt in the temporary directory and opens it through the button. The
    // path is set before the click because the dialog handler returns it during the click.
    void Load(const QString& log) {
        nextFile = WriteFile(dir, "log.txt", log.toStdString());
        window->RzButton1->click();
    }
    // Only the path is supplied; no photo is written there. The previews show IMG_0001.JPG
    // whatever name is picked here.
    void ChoosePhoto() {
        nextFile = dir.filePath("IMG_4711.JPG");
        window->RzButton2->click();
    }
    // A pick by the user: the item changes, then the handler runs.
    static void Pick(TComboBox* box, int index) {
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the
        // signal has to be emitted by hand. The index is set first so that the handler finds the
        // new selection.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Both arguments are visual positions, as moveSection expects. The tests then read the table
    // to see that its columns and the switches followed the header.
    void Drag(int from, int to) { window->Grid->horizontalHeader()->moveSection(from, to); }

    // The check boxes are addressed by column position in the table, not by name. After a drag the
    // same position can therefore belong to another column.
    QCheckBox* Switch(int position) const {
        return ColumnCheckBoxes[static_cast<size_t>(position)];
    }
    // Cut to the current column count, so the result has one entry per loaded column and can be
    // compared with a literal list.
    std::vector<bool> States() const {
        return SwitchStates(ColumnCheckBoxes, window->Table()->ColCount());
    }
    // Row 0 of the table holds the names, so this ties each switch to the column under it and
    // gives the names in table order. It catches a switch state that stayed behind when its column
    // moved.
    QStringList SwitchedOnNames() const {
        QStringList names;
        for (int c = 0; c < window->Table()->ColCount(); ++c)
            if (Switch(c)->isChecked())
                names << window->Table()->Cell(c, 0);
        return names;
    }
    // gridRow counts the header as row 0, like Cell does, while the model index counts data rows
    // only. Grid row 1 is therefore model row 0.
    QColor Background(int column, int gridRow) const {
        auto* delegate = qobject_cast<GridCellDelegate*>(window->Grid->itemDelegate());
        return delegate->Background(window->Table()->index(gridRow - 1, column));
    }
    QString Caption() const { return window->BCreateOutputFile->text(); }
    QString Preview() const { return window->LPreview2->text(); }

    QTemporaryDir dir;
    QString nextFile;
    QStringList messages;
    std::unique_ptr<TFMain> window;
};

// Cell colours as the tests use them: white for a plain cell, yellow for a switched-on column,
// cyan for the row of the start counter, and green where both meet. Green is the smaller of yellow
// and cyan in each channel: min(238,170), min(238,255), min(153,255) gives 170, 238, 153.
const QColor kWhite(255, 255, 255);
const QColor kYellow(238, 238, 153);
const QColor kCyan(170, 255, 255);
const QColor kGreen(170, 238, 153);

TEST_F(OptionsPage, FirstLoadAppliesAgisoftAndThePreviewsFollowTheLayout) {
    Load(kExample);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(window->JvPageControl1->ActivePage(), window->TabSelectPhoto);
    EXPECT_EQ(window->CBDataFormat->currentText(), "Agisoft");
    EXPECT_EQ(window->CBSeperator->currentText(), "Tabulator ");
    EXPECT_EQ(Caption(), kCaption + "(AgiSoft format)");
    // Agisoft leaves Counter and Time off and switches on the five columns behind them.
    EXPECT_EQ(States(), (std::vector<bool>{false, false, true, true, true, true, true}));
    // Updating is shared state outside the window, so it must be back at zero once a load has
    // finished.
    EXPECT_EQ(Updating, 0);

    ChoosePhoto();
    EXPECT_EQ(window->JvPageControl1->ActivePage(), window->TabCreateOutput);
    EXPECT_EQ(window->LPreview1->text(), "IMG_0001.JPG\t10.0001\t50.0002\t100.5\t12.5\t271");

    window->JvPageControl1->SetActivePage(window->TabOutputOptions);
    // Pix4D takes the barometric altitude (12.5) and drops the GPS altitude and the compass. It
    // changes switches and separator, but the columns stay in file order.
    Pick(window->CBDataFormat, Pix4D);
    EXPECT_EQ(window->Table()->Names(), kFileOrder);
    EXPECT_EQ(Preview(), "IMG_0001.JPG,10.0001,50.0002,12.5");
    EXPECT_EQ(window->CBSeperator->currentText(), "Comma");
    EXPECT_EQ(Caption(), kCaption + "(Pix4D format)");
    // The create page has its own label, which must show the same row as the options page after
    // the format change.
    window->JvPageControl1->SetActivePage(window->TabCreateOutput);
    EXPECT_EQ(window->LPreview1->text(), "IMG_0001.JPG,10.0001,50.0002,12.5");

    window->JvPageControl1->SetActivePage(window->TabOutputOptions);
    // OpenDroneMap differs from Pix4D in the altitude it takes: GPS (100.5) instead of barometric
    // (12.5).
    Pick(window->CBDataFormat, OpenDroneMap);
    EXPECT_EQ(window->CBDataFormat->currentText(), "OpenDroneMap");
    EXPECT_EQ(window->Table()->Names(), kFileOrder);
    EXPECT_EQ(Preview(), "IMG_0001.JPG 10.0001 50.0002 100.5");
    EXPECT_EQ(window->CBSeperator->currentText(), "Space");
    EXPECT_EQ(Caption(), kCaption + "(OpenDroneMap format)");
}

// One header to load and the layout expected from it: the column names in their final order, and
// the names whose switches are on.
struct HeaderCase {
    const char* name;
    QString header;
    QStringList expectedOrder;
    QStringList expectedOn;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HeaderCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadedHeader : public OptionsPage, public ::testing::WithParamInterface<HeaderCase> {};

// Each header has eight names to match the eight cells of the data row. The cells are all
// different, so a column that moved without its data is noticed.
TEST_P(LoadedHeader, LoadLaysAgisoftOverTheHeader) {
    const HeaderCase& c = GetParam();
    Load(c.header + "\n7;t1;1;2;3;4;5;6\n");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(window->Table()->Names(), c.expectedOrder);
    EXPECT_EQ(SwitchedOnNames(), c.expectedOn);
    // The cells went with their names.
    const QStringList fileNames = QString(c.header).remove('#').split(';');
    const QStringList fileCells{"7", "t1", "1", "2", "3", "4", "5", "6"};
    for (int col = 0; col < window->Table()->ColCount(); ++col)
        EXPECT_EQ(window->Table()->Cell(col, 1),
                  fileCells.value(fileNames.indexOf(window->Table()->Cell(col, 0))))
            << col;
}

// OtherOrder shows that the seven known names move to the front in Agisoft order and an unknown
// one ends up behind them. LowerCase shows that names match regardless of case and keep the file's
// own spelling.
INSTANTIATE_TEST_SUITE_P(
    Options, LoadedHeader,
    ::testing::Values(HeaderCase{"FileOrder",
                                 kHeader + ";Extra",
                                 kFileOrder + QStringList{"Extra"},
                                 {"Longitude", "Latitude", "GPSAltitude[m](raw)", "BaroAltitude[m]",
                                  "Compass[deg]"}},
                      HeaderCase{
                          "OtherOrder",
                          "#Compass[deg];Extra;Counter;Latitude;Time;BaroAltitude[m];Longitude;"
                          "GPSAltitude[m](raw)",
                          {"Counter", "Time", "Longitude", "Latitude", "GPSAltitude[m](raw)",
                           "BaroAltitude[m]", "Compass[deg]", "Extra"},
                          {"Longitude", "Latitude", "GPSAltitude[m](raw)", "BaroAltitude[m]",
                           "Compass[deg]"}},
                      HeaderCase{"LowerCase",
                                 "#counter;time;compass[deg];latitude;longitude;baroaltitude[m];"
                                 "gpsaltitude[m](raw);extra",
                                 {"counter", "time", "longitude", "latitude", "gpsaltitude[m](raw)",
                                  "baroaltitude[m]", "compass[deg]", "extra"},
                                 {"longitude", "latitude", "gpsaltitude[m](raw)", "baroaltitude[m]",
                                  "compass[deg]"}}),
    [](const auto& info) { return std::string(info.param.name); });

// GPSAltitude[m](raw) is the name left out here. The load then warns once and leaves columns,
// switches, both combo boxes and the caption as if no format had been applied, yet it still moves
// on to the photo page.
TEST_F(OptionsPage, HeaderWithoutARequiredNameWarnsAndChangesNothing) {
    Load("#Counter;Time;Compass[deg];Latitude;Longitude;BaroAltitude[m]\n1;t;1;2;3;4\n");
    ASSERT_EQ(messages, QStringList{HeaderWarningText(Agisoft)});
    EXPECT_EQ(messages[0].count('\n'), 2);
    EXPECT_EQ(window->Table()->Names(), (QStringList{"Counter", "Time", "Compass[deg]", "Latitude",
                                                     "Longitude", "BaroAltitude[m]"}));
    EXPECT_EQ(States(), std::vector<bool>(6, false));
    EXPECT_EQ(window->CBDataFormat->currentIndex(), -1);
    EXPECT_EQ(window->CBSeperator->currentIndex(), -1);
    EXPECT_EQ(Caption(), "Create Output file...");
    EXPECT_EQ(Updating, 0);
    EXPECT_EQ(window->JvPageControl1->ActivePage(), window->TabSelectPhoto);

    // A click still takes effect and warns again.
    ChoosePhoto();
    // Position 3 is Latitude. The format box turns to "User defined", but the caption stays
    // without a format name because the header still lacks the required column.
    Switch(3)->click();
    EXPECT_EQ(messages.size(), 2);
    EXPECT_TRUE(Switch(3)->isChecked());
    EXPECT_EQ(window->CBDataFormat->currentText(), "User defined");
    EXPECT_EQ(Caption(), "Create Output file...");

    // So does a drag, its switch state going with the column.
    const int before = static_cast<int>(messages.size());
    Drag(3, 0);
    EXPECT_GT(messages.size(), before);
    EXPECT_EQ(window->Table()->Cell(0, 0), "Latitude");
    EXPECT_TRUE(Switch(0)->isChecked());
    // Compass[deg], which was off at position 2, has shifted to position 3 and must not inherit
    // the state Latitude had there.
    EXPECT_FALSE(Switch(3)->isChecked());
}

// Applying the format to a table it has already arranged must be a no-op. The header is out of
// order on purpose, so the load really has to move columns before the second pick.
TEST_F(OptionsPage, PickingAgisoftAgainChangesNothing) {
    Load("#Time;Compass[deg];Counter;Latitude;Longitude;BaroAltitude[m];GPSAltitude[m](raw)\n"
         "1;t;1;2;3;4;5\n");
    const QStringList names = window->Table()->Names();
    const std::vector<bool> states = States();
    const std::vector<int> widths = window->Grid->ColWidths();
    Pick(window->CBDataFormat, Agisoft);
    EXPECT_EQ(window->Table()->Names(), names);
    EXPECT_EQ(States(), states);
    EXPECT_EQ(window->Grid->ColWidths(), widths);
    EXPECT_EQ(Caption(), kCaption + "(AgiSoft format)");
}

// With no stored names the columns keep their order, and with no stored flags every switch goes
// off. The separator stays the one Agisoft set, while the caption does change to the new format.
TEST_F(OptionsPage, UserDefinedWithNothingStoredSwitchesEverythingOff) {
    Load(kExample);
    Pick(window->CBDataFormat, UserDefined);
    EXPECT_EQ(window->Table()->Names(), kFileOrder);
    EXPECT_EQ(States(), std::vector<bool>(7, false));
    EXPECT_EQ(window->CBDataFormat->currentText(), "User defined");
    EXPECT_EQ(window->CBSeperator->currentText(), "Tabulator ");
    EXPECT_EQ(Caption(), kCaption + "(User defined format)");
}

TEST_F(OptionsPage, StoredArrangementComesBackOnLoad) {
    // Name k is stored value 2k, Enabled k is 2k + 1.
    window->JvFormStorage1->SetStoredValue(0, "Compass[deg]");
    // Value 1 is Enabled 0 and value 5 is Enabled 2, so positions 0 and 2 come on. No name is
    // stored for position 2, so the flag applies to whatever column stands there, here Longitude.
    window->JvFormStorage1->SetStoredValue(1, true);
    window->JvFormStorage1->SetStoredValue(5, true);
    // Set without the activated signal, so the format is merely selected when the load starts. The
    // load then applies this choice instead of Agisoft.
    window->CBDataFormat->setCurrentIndex(UserDefined);
    Load(kExample);
    EXPECT_EQ(window->Table()->Names(),
              (QStringList{"Compass[deg]", "Time", "Longitude", "Latitude", "GPSAltitude[m](raw)",
                           "BaroAltitude[m]", "Counter"}));
    EXPECT_EQ(States(), (std::vector<bool>{true, false, true, false, false, false, false}));
    EXPECT_EQ(Caption(), kCaption + "(User defined format)");
}

// Compare with a switch click, which also renames the caption. Here only the format box and the
// separator in the preview change.
TEST_F(OptionsPage, SeparatorPickTurnsTheLayoutUserDefinedButKeepsTheCaption) {
    Load(kExample);
    ChoosePhoto();
    Pick(window->CBSeperator, Comma);
    EXPECT_EQ(window->CBDataFormat->currentText(), "User defined");
    EXPECT_EQ(Caption(), kCaption + "(AgiSoft format)");
    EXPECT_EQ(Preview(), "IMG_0001.JPG,10.0001,50.0002,100.5,12.5,271");
    EXPECT_EQ(States(), (std::vector<bool>{false, false, true, true, true, true, true}));
}

TEST_F(OptionsPage, SwitchClickTurnsTheLayoutUserDefined) {
    Load(kExample);
    ChoosePhoto();
    // Grid row 2 is used because row 1 belongs to the start counter, where a switched-on cell
    // would be green rather than yellow.
    EXPECT_EQ(Background(5, 2), kYellow);
    Switch(5)->click(); // barometric altitude off
    EXPECT_EQ(window->CBDataFormat->currentText(), "User defined");
    EXPECT_EQ(Caption(), kCaption + "(User defined format)");
    EXPECT_EQ(States(), (std::vector<bool>{false, false, true, true, true, false, true}));
    EXPECT_EQ(Background(5, 2), kWhite);
    EXPECT_EQ(Preview(), "IMG_0001.JPG\t10.0001\t50.0002\t100.5\t271");
    // The counter appears right behind the file name although it was switched on last: fields
    // follow the column order, not the order of clicks.
    Switch(0)->click(); // counter on
    EXPECT_EQ(Preview(), "IMG_0001.JPG\t1\t10.0001\t50.0002\t100.5\t271");
    EXPECT_EQ(window->Table()->Names(), kFileOrder);
}

TEST_F(OptionsPage, DraggedColumnsKeepTheirSwitchStates) {
    Load(kExample);
    ChoosePhoto();
    Switch(4)->click(); // GPS altitude off: on, on, off, on, on from position 2
    // Compass[deg] moves from 6 to 2 and pushes the four columns from 2 to 5 one place right. The
    // switched-off GPS altitude therefore goes from position 4 to 5, and its switch state must go
    // with it.
    Drag(6, 2);
    EXPECT_EQ(window->Table()->Names(),
              (QStringList{"Counter", "Time", "Compass[deg]", "Longitude", "Latitude",
                           "GPSAltitude[m](raw)", "BaroAltitude[m]"}));
    EXPECT_EQ(window->Table()->Cell(2, 1), "271");
    EXPECT_EQ(SwitchedOnNames(),
              (QStringList{"Compass[deg]", "Longitude", "Latitude", "BaroAltitude[m]"}));
    EXPECT_EQ(Background(2, 3), kYellow);
    EXPECT_EQ(Background(5, 3), kWhite);
    EXPECT_EQ(window->CBDataFormat->currentText(), "User defined");
    EXPECT_EQ(Caption(), kCaption + "(User defined format)");
    EXPECT_EQ(Preview(), "IMG_0001.JPG\t271\t10.0001\t50.0002\t12.5");
    // The switches sit above the grid as separate widgets, so their left edges must be recomputed
    // from the column widths after a move.
    const std::vector<int> lefts = SwitchLeftEdges(window->Grid->ColWidths());
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(Switch(c)->x(), lefts[static_cast<size_t>(c)]) << c;

    // Time (off) and Compass[deg] (on) trade positions 1 and 2, and the rest keep their states.
    Drag(1, 2); // to the neighbour: the two states change places
    EXPECT_EQ(window->Table()->Cell(1, 0), "Compass[deg]");
    EXPECT_EQ(States(), (std::vector<bool>{false, true, false, true, true, false, true}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(OptionsPage, StartCounterMovesTheBandAndThePreview) {
    Load(kExample);
    ChoosePhoto();
    EXPECT_EQ(Background(0, 1), kCyan);
    EXPECT_EQ(Background(2, 1), kGreen);
    EXPECT_EQ(Background(2, 2), kYellow);
    // The start row moves from counter 1 to counter 2. Column 0 is switched off and shows cyan
    // there, column 2 is switched on and shows green.
    window->EFirstPosition->setValue(2);
    EXPECT_EQ(Background(0, 1), kWhite);
    EXPECT_EQ(Background(0, 2), kCyan);
    EXPECT_EQ(Background(2, 2), kGreen);
    EXPECT_EQ(Preview(), "IMG_0001.JPG\t10.0003\t50.0004\t100.8\t12.7\t270.5");
    // The band follows the counter column wherever it was dragged.
    Drag(0, 3);
    EXPECT_EQ(Background(3, 2), kCyan);
}

// One preview row: the log, the changes made after loading, and the text expected. switchClicks
// toggles positions from the Agisoft state, so a click on 1 turns Time on while clicks on 2 to 6
// turn columns off.
struct PreviewCase {
    const char* name;
    QString log;
    double startValue; // NaN: leave the spin edit as the load set it
    // -1 is a setting of its own, no separator selected, so "leave alone" needs another value.
    int separator;     // -2: leave as the layout set it
    std::vector<int> switchClicks;
    QString expected;
};

void PrintTo(const PreviewCase& c, std::ostream* os) {
    *os << c.name;
}

class PreviewEdges : public OptionsPage, public ::testing::WithParamInterface<PreviewCase> {};

// The photo is chosen first, because until then the preview is the file name alone.
TEST_P(PreviewEdges, PreviewLine) {
    const PreviewCase& c = GetParam();
    Load(c.log);
    ChoosePhoto();
    window->JvPageControl1->SetActivePage(window->TabOutputOptions);
    for (int position : c.switchClicks)
        Switch(position)->click();
    if (c.separator != -2) {
        // Setting the index does not emit activated, so the page's show handler is called directly
        // to rebuild the preview with the new separator.
        window->CBSeperator->setCurrentIndex(c.separator);
        window->TabOutputOptionsShow();
    }
    // NaN compares unequal even to itself, so the marker has to be tested with isnan.
    if (!std::isnan(c.startValue))
        window->EFirstPosition->setValue(c.startValue);
    EXPECT_EQ(Preview(), c.expected);
}

const double kAsLoaded = std::nan("");

// The counter cases show that the start value is looked up among the counters and is not a row
// number: 9 finds the third row, and 5, which lies between 2 and 9, finds none and leaves five
// empty fields. NoSeparator yields the file name alone although five switches are on.
INSTANTIATE_TEST_SUITE_P(
    Options, PreviewEdges,
    ::testing::Values(PreviewCase{"CommaCellShowsAPoint",
                                  kHeader + "\n1;10,5 s;1;2;3;4;5\n",
                                  kAsLoaded,
                                  -2,
                                  {1, 2, 3, 4, 5, 6},
                                  "IMG_0001.JPG\t10.5 s"},
                      PreviewCase{
                          "NoSwitchOn", kExample, kAsLoaded, -2, {2, 3, 4, 5, 6}, "IMG_0001.JPG"},
                      PreviewCase{"NoSeparator", kExample, kAsLoaded, -1, {}, "IMG_0001.JPG"},
                      PreviewCase{"CounterBeyondTheRowCountNamesItsEvent",
                                  kHeader + "\n1;t;1;2;3;4;5\n2;t;1;2;3;4;5\n9;t;6;7;8;9;10\n",
                                  9,
                                  1,
                                  {},
                                  "IMG_0001.JPG,6,7,8,9,10"},
                      PreviewCase{"CounterThatNamesNoEventShowsEmptyFields",
                                  kHeader + "\n1;t;1;2;3;4;5\n2;t;1;2;3;4;5\n9;t;6;7;8;9;10\n",
                                  5,
                                  1,
                                  {},
                                  "IMG_0001.JPG,,,,,"},
                      PreviewCase{"CounterZeroNamesItsEvent",
                                  kHeader + "\n0;t;1;2;3;4;5\n1;t;6;7;8;9;10\n",
                                  kAsLoaded,
                                  -2,
                                  {},
                                  "IMG_0001.JPG\t1\t2\t3\t4\t5"}),
    [](const auto& info) { return std::string(info.param.name); });

// The load sets the start value to the first counter, 5. Row 5 carries counter 9, so colouring it
// would mean the value was taken as a row number. Counter 8 is in row 4.
TEST_F(OptionsPage, CountersFromFiveMarkAndPreviewTheirEvent) {
    Load(kHeader + "\n5;t;1.5;0;0;0;0\n6;t;2.5;0;0;0;0\n7;t;3.5;0;0;0;0\n8;t;4.5;0;0;0;0\n"
                   "9;t;5.5;0;0;0;0\n");
    ChoosePhoto();
    EXPECT_EQ(window->EFirstPosition->value(), 5);
    EXPECT_EQ(Background(0, 1), kCyan);
    EXPECT_EQ(Background(0, 5), kWhite);
    EXPECT_EQ(window->LPreview1->text(), "IMG_0001.JPG\t1.5\t0\t0\t0\t0");
    window->EFirstPosition->setValue(8);
    EXPECT_EQ(Background(0, 4), kCyan);
    EXPECT_EQ(Preview(), "IMG_0001.JPG\t4.5\t0\t0\t0\t0");
}

// A field as wide as a tab stop ends on the stop; the next must not touch it.
TEST_F(OptionsPage, PreviewFieldsKeepAVisibleGapAndTheTextStaysTheRow) {
    Load(kExample);
    ChoosePhoto();
    // Holds an eight-character field and an empty one between two tabs, so both the full-width and
    // the zero-width case are measured.
    const QString row = "IMG_0001.JPG\t12345678\t9.173521\t47.677934\t\t1";
    TPreviewLabel* preview = window->LPreview2;
    preview->SetCaption(row);
    EXPECT_EQ(preview->text(), row);
    // Measured with the label's own font, since the field positions depend on it.
    const QFontMetrics metrics(preview->font());
    const int blank = metrics.horizontalAdvance(' ');
    const QStringList fields = row.split('\t');
    const std::vector<int> starts = preview->FieldStarts();
    ASSERT_EQ(starts.size(), static_cast<size_t>(fields.size()));
    EXPECT_EQ(starts[0], 0);
    // Each field starts at least two blanks behind the end of the one before. The empty field has
    // no width but must still advance by that gap.
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE(starts[i],
                  starts[i - 1] + metrics.horizontalAdvance(fields[qsizetype(i - 1)]) + 2 * blank)
            << i;
    EXPECT_GE(preview->width(), starts.back() + metrics.horizontalAdvance("1"));
}

// The decimal point belongs to the preview text only; switching the column on must not rewrite the
// cell itself.
TEST_F(OptionsPage, CommaCellKeepsItsCommaInTheTable) {
    Load(kHeader + "\n1;10,5 s;1;2;3;4;5\n");
    ChoosePhoto();
    Switch(1)->click();
    EXPECT_EQ(window->Table()->Cell(1, 1), "10,5 s");
}

TEST_F(OptionsPage, PreviewIsTheFileNameAloneUntilAPhotoIsChosen) {
    Load(kExample);
    // Called directly so that the preview is built without a photo. The row built for counter 1 is
    // empty at that point, which leaves only the file name.
    window->TabOutputOptionsShow();
    EXPECT_EQ(Preview(), "IMG_0001.JPG");
    EXPECT_EQ(window->BuildPreviewRow(1), "");
}

} // namespace
