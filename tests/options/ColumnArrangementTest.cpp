/*
 * Checks how columns are put in order and switched on or off for the output: by a preset, from a
 * stored arrangement, or when one column is dragged. Most tests wrap a small table in a helper
 * that fills cells with their column's name and keeps the switches as plain states by position.
 * The code under test moves columns in the table and reports switch states through a callback, and
 * the tests then compare names, switches, cells and widths. Further tests check which header names
 * a layout needs and the warning text that lists them.
 */
#include "ColumnArrangement.h"

#include "TableFixture.h"

#include <gtest/gtest.h>

namespace {

// In this order the names already stand where the presets want them, at positions 0 to 6, so
// applying a preset to it must move nothing.
const QStringList kFileOrder{
    "Counter",         "Time",        "Longitude", "Latitude", "GPSAltitude[m](raw)",
    "BaroAltitude[m]", "Compass[deg]"};

// A table whose cells tell where they came from, and switches kept as plain states.
class Arrangement {
public:
    // The first onFromStart switches begin on and the rest off. Starting with all of them on lets
    // a test see that unwanted columns are really switched off.
    explicit Arrangement(const QStringList& names, int onFromStart = 0) {
        QStringList firstRow;
        // Each cell names its own column, so a header moved without its cells is noticed.
        for (const QString& name : names)
            firstRow << "cell of " + name;
        FillTable(table, {names, firstRow});
        switches.assign(static_cast<size_t>(names.size()), false);
        for (int c = 0; c < onFromStart; ++c)
            switches[static_cast<size_t>(c)] = true;
    }
    SetColumnSwitch Setter() {
        // The callback keeps a pointer to this object and must not outlive it. The position counts
        // columns as they stand at the time of the call, and at() throws for a position outside
        // the table.
        return [this](int position, bool on) {
            switches.at(static_cast<size_t>(position)) = on;
            ++switchCalls;
        };
    }
    // Returns the separator that goes with the preset, which callers compare with the expected
    // one.
    int Apply(DataFormat preset) { return ApplyPreset(table, preset, Setter()); }
    QStringList SwitchedOnNames() const {
        QStringList names;
        // Switches belong to positions, not to names, so the name is looked up in the header as it
        // stands now. A column moved without its switch would give a wrong name here.
        for (int c = 0; c < table.ColCount(); ++c)
            if (switches[static_cast<size_t>(c)])
                names << table.Cell(c, 0);
        return names;
    }
    // Every column still has its own cells and its own width.
    void ExpectColumnsWhole(const QStringList& originalNames) const {
        // Expects the width 10 for the column that was first, 20 for the second and so on. The
        // name is looked up in the original header, so names have to be unique there; a name that
        // was not in it would give an expected width of 0.
        for (int c = 0; c < table.ColCount(); ++c) {
            const QString name = table.Cell(c, 0);
            EXPECT_EQ(table.Cell(c, 1), "cell of " + name);
            EXPECT_EQ(table.ColWidth(c), 10 * (originalNames.indexOf(name) + 1)) << c;
        }
    }

    TriggerTable table;
    std::vector<bool> switches;
    int switchCalls = 0;
};

struct PresetCase {
    const char* name;
    QStringList header;
    DataFormat preset;
    QStringList expectedOrder;
    QStringList expectedOn; // left to right
    int expectedSeparator;
};

// googletest finds this function by the argument's type and prints the short name instead of the
// raw bytes of the struct.
void PrintTo(const PresetCase& c, std::ostream* os) {
    *os << c.name;
}

class PresetTest : public ::testing::TestWithParam<PresetCase> {};

TEST_P(PresetTest, PutsNamedColumnsInPlaceAndSwitchesThePresetOn) {
    const PresetCase& c = GetParam();
    // All switches start on, so the test fails if the preset only switches its own columns on and
    // leaves the others as they were.
    Arrangement arrangement(c.header, static_cast<int>(c.header.size()));
    EXPECT_EQ(arrangement.Apply(c.preset), c.expectedSeparator);
    EXPECT_EQ(arrangement.table.Names(), c.expectedOrder);
    EXPECT_EQ(arrangement.SwitchedOnNames(), c.expectedOn);
    arrangement.ExpectColumnsWhole(c.header);
}

const QStringList kAgisoftOn{"Longitude", "Latitude", "GPSAltitude[m](raw)", "BaroAltitude[m]",
                             "Compass[deg]"};

// The exchanges can be followed in "NoCounterButSevenColumns", going from the left. Time goes to
// position 1 and sends Longitude to 0; Longitude goes to 2 and sends Latitude to 0. Latitude, GPS
// altitude, barometer and compass follow in the same way, each sending the next one to 0. The last
// exchange puts the compass at 6 and Extra at 0. "OpenDroneMapPositionOnly" has four columns and
// so no position 4 for the GPS altitude: its named columns are packed from the left instead.
INSTANTIATE_TEST_SUITE_P(
    Options, PresetTest,
    ::testing::Values(PresetCase{"AgisoftFileOrder", kFileOrder, Agisoft, kFileOrder, kAgisoftOn,
                                 Tabulator},
                      PresetCase{"Pix4DFileOrder",
                                 kFileOrder,
                                 Pix4D,
                                 kFileOrder,
                                 {"Longitude", "Latitude", "BaroAltitude[m]"},
                                 Comma},
                      // An exchange, not a shift: "Extra" ends where GPS altitude came from.
                      PresetCase{"AgisoftOtherOrder",
                                 {"Compass[deg]", "Extra", "Counter", "Latitude", "Time",
                                  "BaroAltitude[m]", "Longitude", "GPSAltitude[m](raw)", "Tail"},
                                 Agisoft,
                                 {"Counter", "Time", "Longitude", "Latitude", "GPSAltitude[m](raw)",
                                  "BaroAltitude[m]", "Compass[deg]", "Extra", "Tail"},
                                 kAgisoftOn,
                                 Tabulator},
                      PresetCase{"LowerCaseNames",
                                 {"compass[deg]", "latitude", "time", "counter", "longitude",
                                  "baroaltitude[m]", "gpsaltitude[m](raw)"},
                                 Pix4D,
                                 {"counter", "time", "longitude", "latitude", "gpsaltitude[m](raw)",
                                  "baroaltitude[m]", "compass[deg]"},
                                 {"longitude", "latitude", "baroaltitude[m]"},
                                 Comma},
                      // Without Counter and Time there is no position 6 for the compass:
                      // the named columns go from the left in the preset's order.
                      PresetCase{"NoCounterNorTime",
                                 {"Latitude", "Longitude", "X", "GPSAltitude[m](raw)",
                                  "BaroAltitude[m]", "Compass[deg]"},
                                 Agisoft,
                                 {"Longitude", "Latitude", "GPSAltitude[m](raw)", "BaroAltitude[m]",
                                  "Compass[deg]", "X"},
                                 kAgisoftOn,
                                 Tabulator},
                      // With seven columns every position exists: the exchanges leave the
                      // extra column where Counter would stand.
                      PresetCase{"NoCounterButSevenColumns",
                                 {"Time", "Longitude", "Latitude", "GPSAltitude[m](raw)",
                                  "BaroAltitude[m]", "Compass[deg]", "Extra"},
                                 Agisoft,
                                 {"Extra", "Time", "Longitude", "Latitude", "GPSAltitude[m](raw)",
                                  "BaroAltitude[m]", "Compass[deg]"},
                                 kAgisoftOn,
                                 Tabulator},
                      PresetCase{"OpenDroneMapFileOrder",
                                 kFileOrder,
                                 OpenDroneMap,
                                 kFileOrder,
                                 {"Longitude", "Latitude", "GPSAltitude[m](raw)"},
                                 Space},
                      // The geolocation file needs no barometer nor compass.
                      PresetCase{"OpenDroneMapPositionOnly",
                                 {"GPSAltitude[m](raw)", "Latitude", "Longitude", "Time"},
                                 OpenDroneMap,
                                 {"Time", "Longitude", "Latitude", "GPSAltitude[m](raw)"},
                                 {"Longitude", "Latitude", "GPSAltitude[m](raw)"},
                                 Space}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Options, ApplyingAgisoftTwiceEqualsOnce) {
    // The extra column A and the scrambled order force several exchanges in the first run. The
    // second run finds the named columns in place, and any move it made would show in the names.
    const QStringList header{"Time",
                             "Compass[deg]",
                             "A",
                             "Latitude",
                             "Counter",
                             "Longitude",
                             "BaroAltitude[m]",
                             "GPSAltitude[m](raw)"};
    Arrangement once(header);
    once.Apply(Agisoft);
    Arrangement twice(header);
    twice.Apply(Agisoft);
    twice.Apply(Agisoft);
    EXPECT_EQ(twice.table.Names(), once.table.Names());
    EXPECT_EQ(twice.switches, once.switches);
    twice.ExpectColumnsWhole(header);
}

TEST(Options, AgisoftThenPix4DKeepsTheOrder) {
    const QStringList header{"Compass[deg]",        "Counter",   "Latitude",        "Time",
                             "GPSAltitude[m](raw)", "Longitude", "BaroAltitude[m]", "Extra"};
    Arrangement arrangement(header);
    arrangement.Apply(Agisoft);
    const QStringList agisoftOrder = arrangement.table.Names();
    // The second preset must replace the switches of the first, not add to them: the GPS altitude
    // and the compass, on after Agisoft, are off again. The order stays, because both presets put
    // the names at the same positions.
    EXPECT_EQ(arrangement.Apply(Pix4D), Comma);
    EXPECT_EQ(arrangement.table.Names(), agisoftOrder);
    EXPECT_EQ(arrangement.SwitchedOnNames(),
              (QStringList{"Longitude", "Latitude", "BaroAltitude[m]"}));
}

// The format is a plain int, not the enum, because -1 stands for no format chosen.
struct HeaderCheckCase {
    const char* name;
    int dataFormat;
    QStringList required; // sorted
    const char* warning;
};

void PrintTo(const HeaderCheckCase& c, std::ostream* os) {
    *os << c.name;
}

class HeaderCheckTest : public ::testing::TestWithParam<HeaderCheckCase> {};

TEST_P(HeaderCheckTest, NeedsTheLayoutsMeasuredNamesOnly) {
    const HeaderCheckCase& c = GetParam();
    EXPECT_TRUE(HasRequiredColumns(Arrangement(kFileOrder).table, c.dataFormat));
    // This header holds nothing but the required names, in lower case and sorted. It shows that
    // letter case and order do not matter, and that Counter and Time may be missing.
    QStringList lowerCase = c.required;
    for (QString& name : lowerCase)
        name = name.toLower();
    EXPECT_TRUE(HasRequiredColumns(Arrangement(lowerCase).table, c.dataFormat));
    // The loop below covers only the names the list holds; a dropped one shows here.
    QStringList required = RequiredColumnNames(c.dataFormat);
    // Sorted before comparing, so the test fixes which names are required but not the order in
    // which they are returned.
    required.sort();
    EXPECT_EQ(required, c.required);
    for (const QString& missing : RequiredColumnNames(c.dataFormat)) {
        // Exactly one name is taken from the full header each time, so every required name is
        // shown to be necessary by itself.
        QStringList header = kFileOrder;
        header.removeOne(missing);
        EXPECT_FALSE(HasRequiredColumns(Arrangement(header).table, c.dataFormat))
            << missing.toStdString();
    }
    EXPECT_EQ(HeaderWarningText(c.dataFormat),
              QString("WARNING: Could not parse header information!\n\nExpected: ") + c.warning);
}

const QStringList kFiveMeasuredNames{"BaroAltitude[m]", "Compass[deg]", "GPSAltitude[m](raw)",
                                     "Latitude", "Longitude"};
// The warning lists the names in the order of the file, joined by semicolons, unlike the sorted
// list above, which serves only for comparison.
const char* const kFiveInFileOrder =
    "Longitude;Latitude;GPSAltitude[m](raw);BaroAltitude[m];Compass[deg]";

// Having no format chosen asks for the same five names as Agisoft, Pix4D and the user defined
// format. Only OpenDroneMap does with three, so a log without barometer and compass passes there
// and fails elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Options, HeaderCheckTest,
    ::testing::Values(HeaderCheckCase{"Agisoft", Agisoft, kFiveMeasuredNames, kFiveInFileOrder},
                      HeaderCheckCase{"Pix4D", Pix4D, kFiveMeasuredNames, kFiveInFileOrder},
                      HeaderCheckCase{"UserDefined", UserDefined, kFiveMeasuredNames,
                                      kFiveInFileOrder},
                      HeaderCheckCase{"NoneChosen", -1, kFiveMeasuredNames, kFiveInFileOrder},
                      HeaderCheckCase{"OpenDroneMapNeedsThePositionOnly",
                                      OpenDroneMap,
                                      {"GPSAltitude[m](raw)", "Latitude", "Longitude"},
                                      "Longitude;Latitude;GPSAltitude[m](raw)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Options, SwapColumnIntoExchangesWholeColumnsOnly) {
    const QStringList header{"A", "B", "C", "D"};
    Arrangement arrangement(header);
    // The small d finds column D at position 3. D and B change places, giving A, D, C, B;
    // inserting D and shifting the rest would give A, D, B, C.
    SwapColumnInto(arrangement.table, "d", 1);
    EXPECT_EQ(arrangement.table.Names(), (QStringList{"A", "D", "C", "B"}));
    arrangement.ExpectColumnsWhole(header);
    // None of these three calls may change anything: the column is in place already, the name is
    // unknown, or the position lies past the last of the four columns.
    SwapColumnInto(arrangement.table, "D", 1); // already there
    SwapColumnInto(arrangement.table, "Z", 0); // not there
    SwapColumnInto(arrangement.table, "A", 7); // no such position
    EXPECT_EQ(arrangement.table.Names(), (QStringList{"A", "D", "C", "B"}));
}

// The entry at index i of the stored list describes position i: the name of the column that
// belongs there and the state of its switch.
struct RestoreCase {
    const char* name;
    QStringList header;
    std::vector<StoredColumn> stored;
    QStringList expectedOrder;
    std::vector<bool> expectedSwitches;
};

void PrintTo(const RestoreCase& c, std::ostream* os) {
    *os << c.name;
}

class RestoreTest : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreTest, PutsTheStoredArrangementBack) {
    const RestoreCase& c = GetParam();
    // All switches start on, so a state of false in the result must have been set by the
    // restoring, and a state of true past the stored positions was left alone.
    Arrangement arrangement(c.header, static_cast<int>(c.header.size()));
    RestoreUserFormat(arrangement.table, c.stored, arrangement.Setter());
    EXPECT_EQ(arrangement.table.Names(), c.expectedOrder);
    EXPECT_EQ(arrangement.switches, c.expectedSwitches);
    arrangement.ExpectColumnsWhole(c.header);
}

// Ten entries with an empty name and the switch off, as many as the other full lists in the cases
// below.
std::vector<StoredColumn> NothingStored() {
    return std::vector<StoredColumn>(10);
}

// In "FullArrangement" the stored d brings D to position 0 and sends A to 3, giving D, B, C, A. B
// is in place already, and A then changes places with C, giving D, B, A, C. The entries past the
// fourth have no column and are ignored. In "PositionsPastTheStoredOnes" C0 lands at position 11,
// beyond the ten stored entries, and takes on the switch that was on there.
INSTANTIATE_TEST_SUITE_P(
    Options, RestoreTest,
    ::testing::Values(
        RestoreCase{"FullArrangement",
                    {"A", "B", "C", "D"},
                    {{"d", true}, {"B", false}, {"A", true}, {"C", true}, {}, {}, {}, {}, {}, {}},
                    {"D", "B", "A", "C"},
                    {true, false, true, true}},
        RestoreCase{"NothingStoredMovesNothingAndSwitchesOff",
                    {"A", "B", "C"},
                    NothingStored(),
                    {"A", "B", "C"},
                    {false, false, false}},
        RestoreCase{"UnknownNameKeepsThePositionButSetsItsSwitch",
                    {"A", "B", "C"},
                    {{"Gone", true}, {"C", false}, {"", true}},
                    {"A", "C", "B"},
                    {true, false, true}},
        // An empty stored name never pulls in a column whose header is empty.
        RestoreCase{"EmptyNameLeavesEmptyHeaderAlone",
                    {"A", "B", ""},
                    NothingStored(),
                    {"A", "B", ""},
                    {false, false, false}},
        // Only the stored positions are touched; the rest keep column and switch.
        RestoreCase{
            "PositionsPastTheStoredOnes",
            {"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10", "C11"},
            {{"C11", true}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
            {"C11", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10", "C0"},
            {true, false, false, false, false, false, false, false, false, false, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MoveCase {
    int from;
    int to;
    std::vector<bool> expected;
};

// These cases have no name, so a failure is described by its two positions.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.from << " to " << c.to;
}

class MovedStatesTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MovedStatesTest, StatesFollowTheirColumns) {
    //                                       0     1      2     3      4     5      6
    const std::vector<bool> states{true, false, true, true, false, false, true};
    // A move takes one state out and puts it in at the new place, shifting those in between,
    // unlike the exchange of two columns above.
    EXPECT_EQ(MovedSwitchStates(states, GetParam().from, GetParam().to), GetParam().expected);
}

// For 6 to 2 the last state, true, is taken out and put in at index 2, and the states from 2 to 5
// each go one place to the right. For 2 to 6 they go one place to the left instead. Position 7
// does not exist among seven states, so that move returns them unchanged, as does a move from 3 to
// 3.
INSTANTIATE_TEST_SUITE_P(
    Options, MovedStatesTest,
    ::testing::Values(MoveCase{6, 2, {true, false, true, true, true, false, false}},
                      MoveCase{2, 6, {true, false, true, false, false, true, true}},
                      MoveCase{0, 1, {false, true, true, true, false, false, true}},
                      MoveCase{3, 3, {true, false, true, true, false, false, true}},
                      MoveCase{7, 0, {true, false, true, true, false, false, true}}));

} // namespace
