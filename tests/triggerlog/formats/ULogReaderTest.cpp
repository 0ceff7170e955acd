/*
 * Tests ReadULog on logs built in memory, from the bytes through ByteInput to the events, notes
 * and problem text it returns. The round trips let ULogBytes write a whole flight and compare what
 * comes back; the other tests join single messages by hand to get layouts, cuts and claims the
 * writer would not produce. Such a log keeps a fixed order: file header, flag bits, formats,
 * subscriptions, then data rows that name their topic by the id its subscription gave. Several
 * tests repeat the reading with a small window, since the result must not depend on how the bytes
 * are split up.
 */
#include "ULogReader.h"
#include "FlightLogReaders.h"
#include "GpsTime.h"
#include "ULogWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kJune1st10h = 1685613600000; // 2023-06-01T10:00:00.000Z
// Log times are in microseconds and event times in milliseconds, so boot times below read as
// milliseconds times kUs.
constexpr std::uint64_t kUs = 1000;                 // per millisecond
constexpr size_t kSmallWindow = 4096;

// The window sets how many bytes the input holds at a time. Tests pass a small one to make
// messages straddle its edge or exceed it.
FlightLogEvents Read(std::string_view bytes, size_t window = ByteInput::kDefaultWindow) {
    ByteInput input = ByteInput::OverMemory(bytes, window);
    return ReadULog(input);
}

// The barometric altitude is not set here: ExpectSameEvents requires it to be NaN in what the
// reader gives.
CameraEvent Event(int instance, std::int64_t counter, std::int64_t utcMs, double lon, double lat,
                  double alt, double heading, double roll, double pitch, double ground,
                  double result) {
    CameraEvent event;
    event.instance = instance;
    event.counter = counter;
    event.utcMs = utcMs;
    event.longitude = lon;
    event.latitude = lat;
    event.gpsAltitude = alt;
    event.compass = heading;
    event.extras[kULogRoll] = roll;
    event.extras[kULogPitch] = pitch;
    event.extras[kULogGroundDistance] = ground;
    event.extras[kULogResult] = result;
    return event;
}

// The events cover what a reader could easily mix up: a second camera instance with its own
// counter, a counter at the top of the signed 32-bit range, negative coordinates, missing values,
// the results 1, 0 and -1, and a last event a whole day after the first. Tests pick single events
// by index and expect the count of five in notes, so a change here reaches them too.
const std::vector<CameraEvent>& Flight() {
    static const std::vector<CameraEvent> events = {
        Event(0, 1, kJune1st10h + 123, 11.5761234, 48.1371234, 512.37, 243.96, 2.5, -3.25, 61.2, 1),
        Event(0, 2, kJune1st10h + 2017, 11.5762001, 48.1372002, 512.5, 0.5, 0, 0, kNoValue, -1),
        Event(0, 3, kJune1st10h + 3999, 11.57631, 48.13731, 498, 359.75, -12, 15, 40, 0),
        Event(1, 7, kJune1st10h + 4000, 11.5764, 48.1374, 500.25, 90, 0, 0, 39.5, 1),
        Event(0, 2147483647, kJune1st10h + 86400000, -0.5, -33.25, 12.75, kNoValue, kNoValue,
              kNoValue, kNoValue, 1),
    };
    return events;
}

// NaN is unequal to itself, so a plain comparison would fail where a missing value is both
// expected and read. Numbers are compared exactly, without a tolerance.
bool SameValue(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

void ExpectSameEvents(const std::vector<CameraEvent>& actual,
                      const std::vector<CameraEvent>& expected) {
    // A failed ASSERT leaves only this helper, not the calling test, but it keeps the loop from
    // indexing past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        const CameraEvent& a = actual[i];
        const CameraEvent& e = expected[i];
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(a.instance, e.instance);
        EXPECT_EQ(a.counter, e.counter);
        // Compared as text so that a failure shows two dates instead of two long numbers.
        EXPECT_EQ(UtcTimeText(a.utcMs), UtcTimeText(e.utcMs));
        EXPECT_PRED2(SameValue, a.longitude, e.longitude);
        EXPECT_PRED2(SameValue, a.latitude, e.latitude);
        EXPECT_PRED2(SameValue, a.gpsAltitude, e.gpsAltitude);
        EXPECT_TRUE(std::isnan(a.baroAltitude));
        EXPECT_PRED2(SameValue, a.compass, e.compass);
        for (int c = 0; c < kULogExtraColumns; ++c)
            EXPECT_PRED2(SameValue, a.extras[static_cast<size_t>(c)],
                         e.extras[static_cast<size_t>(c)])
                << kULogExtraNames[c];
    }
}

// A log's definitions: header, flag bits, the formats given.
std::string Definitions(std::initializer_list<std::string_view> formats) {
    // The flag bits have to come straight after the header: further on the reader passes over
    // them, as FlagBitsCountOnlyRightAfterTheHeader shows.
    std::string bytes = ULogFileHeader() + ULogFlagBitsMessage();
    for (std::string_view format : formats)
        bytes += ULogFormatMessage(format);
    return bytes;
}

constexpr std::string_view kGpsFormat =
    "vehicle_gps_position:uint64_t timestamp;uint64_t time_utc_usec;uint8_t fix_type;"
    "uint8_t[7] _padding0;";

// Writes the fields in the order of kGpsFormat: 8 + 8 + 1 + 7 = 24 bytes, so the two must change
// together. The fix type is 3 in every row; a row without a usable time is made by passing 0 as
// utcUs.
std::string GpsRow(std::uint16_t msgId, std::uint64_t bootUs, std::uint64_t utcUs) {
    ULogPayload row;
    row.Put(bootUs).Put(utcUs).Put(std::uint8_t{3}).Zeros(7);
    return ULogDataMessage(msgId, row.Bytes());
}

// Both times come from bootUs and utcUs, which is why the event's own time is left at 0. A utcUs
// of 0 gives a row without a UTC time, which the reader then has to derive from GPS rows. The
// counter is 64 bits wide so that a test can pass one beyond the signed 32-bit range.
std::string CameraRow(std::uint16_t msgId, std::int64_t counter, std::uint64_t bootUs,
                      std::uint64_t utcUs) {
    return ULogDataMessage(
        msgId,
        ULogCameraCapturePayload(Event(0, counter, 0, 8, 47, 400, 10, 0, 0, 30, 1), bootUs, utcUs));
}

std::vector<std::int64_t> Counters(const FlightLogEvents& log) {
    std::vector<std::int64_t> counters;
    for (const CameraEvent& event : log.events)
        counters.push_back(event.counter);
    return counters;
}

// The defaults describe a log read in the usual window without remarks: a case that lists no notes
// fails as soon as the reader gives one.
struct RoundTripCase {
    const char* name;
    ULogWriteOptions options;
    size_t window = ByteInput::kDefaultWindow;
    std::vector<LogNote> notes = {};
};

class ULogRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(ULogRoundTrip, GivesTheEventsWritten) {
    const FlightLogEvents log = Read(ULogBytes(Flight(), GetParam().options), GetParam().window);
    // Checked first and fatally, since a refused file would otherwise bury its reason under
    // failures about missing events.
    ASSERT_EQ(log.problem, "");
    EXPECT_EQ(log.extraNames,
              (std::vector<std::string>{"Roll[deg]", "Pitch[deg]", "GroundDistance[m]", "Result"}));
    ExpectSameEvents(log.events, Flight());
    EXPECT_EQ(log.notes, GetParam().notes);
}

// Lets a case change a few options inside the list of values. The parameter is a plain function
// pointer, so the lambdas passed must not capture anything.
ULogWriteOptions Options(void (*change)(ULogWriteOptions&)) {
    ULogWriteOptions options;
    change(options);
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    ULogWriterOptions, ULogRoundTrip,
    testing::Values(RoundTripCase{"AsWritten", {}},
                    RoundTripCase{"TrailingPaddingLeftOut", Options([](ULogWriteOptions& o) {
                                      o.omitTrailingPadding = true;
                                  })},
                    RoundTripCase{"NewerDefinitionWithReport", Options([](ULogWriteOptions& o) {
                                      o.reportField = true;
                                      o.omitTrailingPadding = true;
                                  })},
                    RoundTripCase{"VersionZeroWithoutFlagBits",
                                  Options([](ULogWriteOptions& o) { o.version = 0; })},
                    RoundTripCase{"SpreadThroughSensorRowsInASmallWindow",
                                  Options([](ULogWriteOptions& o) {
                                      o.fillerMessages = 300;
                                      o.gpsRows = true;
                                  }),
                                  kSmallWindow},
                    RoundTripCase{"TimesFromTheGpsClock",
                                  Options([](ULogWriteOptions& o) {
                                      // With no UTC time in the camera rows, the five events can
                                      // only get theirs from the GPS rows, and the note has to
                                      // count them. The case before also has GPS rows but expects
                                      // no note, because there the events' own times are used.
                                      o.utcTimes = false;
                                      o.gpsRows = true;
                                  }),
                                  ByteInput::kDefaultWindow,
                                  {{"Camera event times taken from the GPS clock:", 5}}}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// Rows of a topic not looked into are passed several at a time: a run of any
// length before an event loses none.
TEST(ULogReader, NoEventLostAfterARunOfAnyLength) {
    // Ten consecutive lengths leave every possible remainder for any group of up to ten rows, so
    // an event right behind a partly filled group is met as well.
    for (int filler = 0; filler <= 9; ++filler) {
        SCOPED_TRACE(filler);
        ULogWriteOptions options;
        options.fillerMessages = filler;
        ExpectSameEvents(Read(ULogBytes(Flight(), options)).events, Flight());
    }
}

TEST(ULogReader, GivesTheTableWithFloatsAsWrittenAndEmptyCellsForNoValue) {
    // Only the second event is written, as it has no ground distance. Its row in the table is row
    // 1 of 2. The two empty cells are the barometric altitude, which the reader leaves without a
    // value, and that ground distance; roll and pitch are true zeros and must show as 0.
    const FlightLogEvents log = Read(ULogBytes({Flight()[1]}));
    const TriggerTableData table = TableOfEvents(log, 0);
    ASSERT_EQ(table.RowCount(), 2);
    std::vector<std::string> row;
    for (int c = 0; c < table.ColCount(); ++c)
        row.emplace_back(table.Cell(c, 1));
    EXPECT_EQ(row,
              (std::vector<std::string>{"2", "2023-06-01T10:00:02.017", "11.5762001", "48.1372002",
                                        "512.5", "", "0.5", "0", "0", "", "-1"}));
}

struct AttitudeCase {
    const char* name;
    double w, x, y, z;
    double roll, pitch, heading;
};

class ULogAttitudeFromQuaternion : public testing::TestWithParam<AttitudeCase> {};

TEST_P(ULogAttitudeFromQuaternion, GivesDegrees) {
    const AttitudeCase& c = GetParam();
    const ULogAttitude attitude = ULogAttitudeOf(c.w, c.x, c.y, c.z);
    // SameValue has no tolerance, so the angles must come out as exactly 30 or 90 although the
    // sines and cosines passed in are rounded. It also lets the expected NaN match.
    EXPECT_PRED2(SameValue, attitude.roll, c.roll);
    EXPECT_PRED2(SameValue, attitude.pitch, c.pitch);
    EXPECT_PRED2(SameValue, attitude.heading, c.heading);
}

// The square root of one half, about 0.7071, not 0.5 itself. It is both sine and cosine of 45
// degrees, the half angle a quaternion holds for a turn of 90.
const double kHalf = std::sqrt(0.5);
const double kPi = std::acos(-1.0);

// A quaternion holds half the angle, so kPi / 12, or 15 degrees, stands for a pitch of 30.
// Headings run from 0 upwards: a quarter turn to the left is 270, not -90. A quaternion of length
// 2 still gives its angles, but one of length zero has no direction and gives NaN for all three,
// as does one with a NaN part.
INSTANTIATE_TEST_SUITE_P(
    ULogKnownAngles, ULogAttitudeFromQuaternion,
    testing::Values(
        AttitudeCase{"Level", 1, 0, 0, 0, 0, 0, 0},
        AttitudeCase{"East", kHalf, 0, 0, kHalf, 0, 0, 90},
        AttitudeCase{"South", 0, 0, 0, 1, 0, 0, 180},
        AttitudeCase{"WestIsNotNegative", kHalf, 0, 0, -kHalf, 0, 0, 270},
        AttitudeCase{"RightWingDown", kHalf, kHalf, 0, 0, 90, 0, 0},
        AttitudeCase{"NoseUp30", std::cos(kPi / 12), 0, std::sin(kPi / 12), 0, 0, 30, 0},
        // Yaw 90 then pitch 30: the rotations compose in Z-Y-X order.
        AttitudeCase{"EastNoseUp30", kHalf* std::cos(kPi / 12), -kHalf* std::sin(kPi / 12),
                     kHalf* std::sin(kPi / 12), kHalf* std::cos(kPi / 12), 0, 30, 90},
        AttitudeCase{"NotNormalised", 2, 0, 0, 0, 0, 0, 0},
        AttitudeCase{"Zero", 0, 0, 0, 0, NAN, NAN, NAN},
        AttitudeCase{"NotFinite", NAN, 0, 0, 1, NAN, NAN, NAN}),
    [](const testing::TestParamInfo<AttitudeCase>& info) { return info.param.name; });

TEST(ULogReader, TimesFromTheLastGpsRowBeforeOrElseTheFirstAfter) {
    constexpr std::uint64_t base = static_cast<std::uint64_t>(kJune1st10h) * kUs;
    // A GPS row gives the distance between boot time and UTC. The row at 20 s sets it to base, so
    // the events at 10 s and 21 s become 10:00:10 and 10:00:21. The row at 30 s says 31 s, which
    // moves the event at 32 s to 10:00:33. The last event keeps its own 5 ms past ten, so the note
    // counts three events, not four.
    const std::string log =
        Definitions({kULogCameraCaptureFormat, kGpsFormat}) +
        ULogSubscriptionMessage(0, 3, "camera_capture") +
        ULogSubscriptionMessage(0, 4, "vehicle_gps_position") +
        CameraRow(3, 1, 10000 * kUs, 0) + // before any GPS row: the first after
        GpsRow(4, 15000 * kUs, 0) +       // no fix yet: no time
        GpsRow(4, 20000 * kUs, base + 20000 * kUs) + CameraRow(3, 2, 21000 * kUs, 0) +
        GpsRow(4, 30000 * kUs, base + 31000 * kUs) + // the GPS clock stepped by a second
        CameraRow(3, 3, 32000 * kUs, 0) +
        CameraRow(3, 4, 33000 * kUs, base + 5 * kUs); // its own UTC time wins
    const FlightLogEvents read = Read(log);
    std::vector<std::string> times;
    for (const CameraEvent& event : read.events)
        times.push_back(UtcTimeText(event.utcMs));
    EXPECT_EQ(times,
              (std::vector<std::string>{"2023-06-01T10:00:10.000", "2023-06-01T10:00:21.000",
                                        "2023-06-01T10:00:33.000", "2023-06-01T10:00:00.005"}));
    EXPECT_EQ(read.notes,
              (std::vector<LogNote>{{"Camera event times taken from the GPS clock:", 3}}));
}

TEST(ULogReader, CountsEventsWithoutAnyUtcTime) {
    ULogWriteOptions options;
    // There are no GPS rows to fall back on either. Events without a time are left out and counted
    // in a note, while the log itself still counts as readable.
    options.utcTimes = false;
    const FlightLogEvents log = Read(ULogBytes(Flight(), options));
    EXPECT_EQ(log.problem, "");
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(log.notes, (std::vector<LogNote>{{"Camera events without a UTC time skipped:", 5}}));
}

TEST(ULogReader, TakesTheGpsTimeOfTheNewerTopicName) {
    constexpr std::string_view sensorGps =
        "sensor_gps:uint64_t timestamp;uint64_t timestamp_sample;uint64_t time_utc_usec;";
    // Here timestamp_sample lies between the boot time and the UTC time, so the latter starts at
    // byte 16 instead of 8 as in kGpsFormat. A reader using a fixed position would take the 1 as
    // the time and land in 1970. The camera row is 500 ms later than this one by boot time, hence
    // the .500 expected.
    ULogPayload gps;
    gps.Put(std::uint64_t{2000 * kUs})
        .Put(std::uint64_t{1})
        .Put(static_cast<std::uint64_t>(kJune1st10h) * kUs);
    const std::string log = Definitions({kULogCameraCaptureFormat, sensorGps}) +
                            ULogSubscriptionMessage(0, 1, "camera_capture") +
                            ULogSubscriptionMessage(0, 2, "sensor_gps") +
                            ULogDataMessage(2, gps.Bytes()) + CameraRow(1, 9, 2500 * kUs, 0);
    const FlightLogEvents read = Read(log);
    ASSERT_EQ(read.events.size(), 1u);
    EXPECT_EQ(UtcTimeText(read.events[0].utcMs), "2023-06-01T10:00:00.500");
}

// Camera formats other than PX4's own: the fields are found by name wherever
// they lie, past nested types and arrays.
struct LayoutCase {
    const char* name;
    std::vector<std::string_view> formats;
    std::string payload;
};

class ULogCameraLayouts : public testing::TestWithParam<LayoutCase> {};

// Both layouts describe the same event, so one expected value serves them. It has no ground
// distance: the first payload holds -1 there, which counts as no value, and the second format
// lacks the field.
TEST_P(ULogCameraLayouts, AreReadByFieldName) {
    std::string log = ULogFileHeader() + ULogFlagBitsMessage();
    for (std::string_view format : GetParam().formats)
        log += ULogFormatMessage(format);
    log +=
        ULogSubscriptionMessage(0, 12, "camera_capture") + ULogDataMessage(12, GetParam().payload);
    const FlightLogEvents read = Read(log);
    ASSERT_EQ(read.notes, std::vector<LogNote>{});
    ExpectSameEvents(read.events,
                     {Event(0, 42, kJune1st10h + 1, 9.25, 47.5, 630.5, 90, 0, 0, kNoValue, -1)});
}

// One millisecond past ten, to tell this time from a plain kJune1st10h.
const std::uint64_t kUtcUs = static_cast<std::uint64_t>(kJune1st10h + 1) * kUs;
const float kEast[4] = {static_cast<float>(kHalf), 0, 0, static_cast<float>(kHalf)};

// Must follow the first format below byte for byte. Two gimbals of 12 + 2 + 2 = 16 bytes put
// timestamp_utc at 8 + 32 = 40, and the five characters after it push lat to the odd offset 53.
// The doubles are therefore unaligned, and any error in the size of the nested type shifts the
// fields behind it.
std::string NestedPayload() {
    ULogPayload p;
    p.Put(std::uint64_t{5000});
    for (int mount = 0; mount < 2; ++mount) // gimbal[2]: float[3] angles; uint16_t id; padding
        p.Put(1.5f).Put(2.5f).Put(3.5f).Put(std::uint16_t{7}).Zeros(2);
    // The text needs its explicit length: built from the literal alone, the view would end at the
    // zero byte after "ab", and the fields behind it would move up by three bytes.
    p.Put(kUtcUs)
        .Text(std::string_view("ab\0cd", 5))
        .Put(47.5)
        .Put(9.25)
        .Put(std::uint32_t{42})
        .Put(630.5f)
        .Put(-1.0f);
    for (float part : kEast)
        p.Put(part);
    return p.Put(std::int8_t{-1}).Bytes(); // trailing padding left out
}

// Follows the second format below: seq has 16 bits instead of 32 and starts at byte 1, the boot
// time is signed, and longitude comes before latitude. Swapping the two values here would still
// give a plausible position, so their order matters.
std::string ReorderedPayload() {
    ULogPayload p;
    p.Put(std::int8_t{-1}).Put(std::uint16_t{42});
    for (float part : kEast)
        p.Put(part);
    return p.Put(630.5f).Put(9.25).Put(47.5).Put(std::int64_t{5000}).Put(kUtcUs).Bytes();
}

// In the first case the gimbal type is unknown when the camera format is met, so offsets can only
// be worked out once the formats have been gathered. In the second, names and types have to come
// from the definition, not from the usual layout.
INSTANTIATE_TEST_SUITE_P(
    ULogFormats, ULogCameraLayouts,
    testing::Values(
        LayoutCase{"NestedTypeDefinedAfterItsUser",
                   {"camera_capture:uint64_t timestamp;gimbal[2] mounts;uint64_t timestamp_utc;"
                    "char[5] tag;double lat;double lon;uint32_t seq;float alt;"
                    "float ground_distance;float[4] q;int8_t result;uint8_t[3] _padding0;",
                    "gimbal:float[3] angles;uint16_t id;uint8_t[2] _padding0;"},
                   NestedPayload()},
        LayoutCase{"FieldsInAnotherOrderAndOfOtherTypes",
                   {"camera_capture:int8_t result;uint16_t seq;float[4] q;float alt;double lon;"
                    "double lat;int64_t timestamp;uint64_t timestamp_utc;"},
                   ReorderedPayload()}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(ULogReader, CountsRowsTooShortOrWithACounterOutOfRange) {
    // Missing trailing padding is accepted elsewhere, but here the cut reaches a real field, so
    // the row is skipped. The counter 3000000000 would fit 32 unsigned bits and is refused for
    // exceeding 2147483647, the highest one read in the round trips. The last row proves that
    // reading goes on after both.
    const std::string full = ULogCameraCapturePayload(Flight()[0], 1000, kUtcUs);
    const std::string log = Definitions({kULogCameraCaptureFormat}) +
                            ULogSubscriptionMessage(0, 0, "camera_capture") +
                            ULogDataMessage(0, full.substr(0, full.size() - 4)) + // result cut off
                            CameraRow(0, 3000000000, 1000, kUtcUs) + CameraRow(0, 5, 1000, kUtcUs);
    const FlightLogEvents read = Read(log);
    EXPECT_EQ(Counters(read), std::vector<std::int64_t>{5});
    EXPECT_EQ(read.notes,
              (std::vector<LogNote>{{"Camera events cut short skipped:", 1},
                                    {"Camera events with a counter out of range skipped:", 1}}));
}

TEST(ULogReader, SkipsMessagesOfOtherKinds) {
    // The payload starts with id 0, the one the camera is subscribed under, so a reader that
    // ignored the message type would give extra events and break the exact list expected below.
    ULogPayload dataLookalike; // would be a camera row were it read as one
    dataLookalike.Put(std::uint16_t{0}).Text(ULogCameraCapturePayload(Flight()[1], 1, kUtcUs));
    const std::string others =
        ULogMessage('X', dataLookalike.Bytes()) + ULogMessage('M', dataLookalike.Bytes()) +
        ULogMessage('Q', dataLookalike.Bytes()) + ULogMessage('C', dataLookalike.Bytes()) +
        ULogMessage('O', "\x10\x00") + ULogMessage('I', "") +
        ULogMessage('z', std::string(3000, 'D'));
    // The other kinds stand before the subscription, after it and between rows, so that they are
    // met in each state of the reader. The 'R' message then ends the subscription of id 0, which
    // is why the row with counter 3 no longer counts. Its two zero bytes need the explicit length
    // to end up in the string.
    const std::string log = Definitions({kULogCameraCaptureFormat}) + others +
                            ULogSubscriptionMessage(0, 0, "camera_capture") + others +
                            CameraRow(0, 1, 1, kUtcUs) + others + CameraRow(0, 2, 2, kUtcUs) +
                            ULogMessage('R', std::string("\0\0", 2)) + CameraRow(0, 3, 3, kUtcUs);
    EXPECT_EQ(Counters(Read(log)), (std::vector<std::int64_t>{1, 2}));
}

struct FlagsCase {
    const char* name;
    std::array<std::uint8_t, 8> incompat;
    bool refused;
};

class ULogIncompatibleFlags : public testing::TestWithParam<FlagsCase> {};

TEST_P(ULogIncompatibleFlags, RefuseOnlyWhatIsUnknown) {
    // The first bit of the first byte announces appended data and is known to the reader. Any
    // other bit tried here, even in the last byte, makes it refuse the file with a problem text
    // and no events, because an unknown feature may change how the rest is to be read.
    const std::string log = ULogFileHeader() + ULogFlagBitsMessage(GetParam().incompat) +
                            ULogFormatMessage(kULogCameraCaptureFormat) +
                            ULogSubscriptionMessage(0, 0, "camera_capture") +
                            CameraRow(0, 1, 1, kUtcUs);
    const FlightLogEvents read = Read(log);
    if (GetParam().refused) {
        EXPECT_EQ(read.problem, "The ULog file uses features this version cannot read.");
        EXPECT_TRUE(read.events.empty());
    } else {
        EXPECT_EQ(read.problem, "");
        EXPECT_EQ(Counters(read), std::vector<std::int64_t>{1});
    }
}

INSTANTIATE_TEST_SUITE_P(
    ULogFlagBits, ULogIncompatibleFlags,
    testing::Values(FlagsCase{"None", {}, false},
                    FlagsCase{"AppendedDataWithoutOffsets", {1, 0, 0, 0, 0, 0, 0, 0}, false},
                    FlagsCase{"UnknownBitOfTheFirstByte", {2, 0, 0, 0, 0, 0, 0, 0}, true},
                    FlagsCase{"UnknownBitOfTheLastByte", {1, 0, 0, 0, 0, 0, 0, 0x80}, true}),
    [](const testing::TestParamInfo<FlagsCase>& info) { return info.param.name; });

TEST(ULogReader, FlagBitsCountOnlyRightAfterTheHeader) {
    const std::string log = ULogFileHeader() + ULogFormatMessage(kULogCameraCaptureFormat) +
                            ULogFlagBitsMessage({0xFF}) +
                            ULogSubscriptionMessage(0, 0, "camera_capture") +
                            CameraRow(0, 1, 1, kUtcUs);
    EXPECT_EQ(Counters(Read(log)), std::vector<std::int64_t>{1});
}

// The log before its appended data may stop inside a message; reading goes on
// where the appended data begins.
TEST(ULogReader, ReadsOnInAppendedData) {
    const std::string definitions = ULogFormatMessage(kULogCameraCaptureFormat) +
                                    ULogSubscriptionMessage(0, 0, "camera_capture");
    // The second row stops after 20 bytes while its size field still claims the whole row. Read
    // straight on, it would swallow the start of the row with counter 3; the jump to the offset
    // drops only counter 2.
    const std::string beforeCut =
        definitions + CameraRow(0, 1, 1, kUtcUs) + CameraRow(0, 2, 2, kUtcUs).substr(0, 20);
    // Built with zero offsets just to learn its length. The offset to be stored counts from the
    // start of the file and so includes this message, whose size does not depend on the values in
    // it.
    const std::string flags = ULogFlagBitsMessage({1}, {0, 0, 0});
    const std::uint64_t appendedAt = ULogFileHeader().size() + flags.size() + beforeCut.size();
    const std::string log = ULogFileHeader() + ULogFlagBitsMessage({1}, {appendedAt, 0, 0}) +
                            beforeCut + CameraRow(0, 3, 3, kUtcUs) + CameraRow(0, 4, 4, kUtcUs);
    EXPECT_EQ(Counters(Read(log)), (std::vector<std::int64_t>{1, 3, 4}));
    EXPECT_EQ(Counters(Read(log, kSmallWindow)), (std::vector<std::int64_t>{1, 3, 4}));
}

// A file cut anywhere gives the events whose rows are whole, and no more.
TEST(ULogReader, FileCutAnywhere) {
    const std::string log = ULogBytes(Flight());
    size_t lastCount = 0;
    // The upper bound is included, so the last round reads the whole file and has to give the full
    // flight. The count may never fall as the file grows: a row once whole stays readable whatever
    // partial message follows it.
    for (size_t length = 0; length <= log.size(); ++length) {
        const FlightLogEvents read = Read(std::string_view(log).substr(0, length), 64);
        // The header is 16 bytes long. Anything shorter is no ULog, whereas the bare header is a
        // valid log without events.
        if (length < 16) {
            EXPECT_EQ(read.problem, "The file does not begin with the ULog header.") << length;
            continue;
        }
        ASSERT_EQ(read.problem, "") << length;
        ASSERT_GE(read.events.size(), lastCount) << length;
        lastCount = read.events.size();
        ASSERT_LE(read.events.size(), Flight().size());
    }
    EXPECT_EQ(lastCount, Flight().size());
    // The file ends with the last event's row, so a single missing byte costs exactly that event
    // and leaves those before it.
    const FlightLogEvents oneByteShort = Read(std::string_view(log).substr(0, log.size() - 1));
    EXPECT_EQ(oneByteShort.events.size(), Flight().size() - 1);
}

TEST(ULogReader, MessagesClaimingMoreThanThereIs) {
    const std::string start = Definitions({kULogCameraCaptureFormat}) +
                              ULogSubscriptionMessage(0, 0, "camera_capture") +
                              CameraRow(0, 1, 1, kUtcUs);
    // A message starts with a two-byte size, low byte first, and a type. The claims are 65535
    // bytes twice, then 64 with only 22 present. The literals are split because D and F are hex
    // digits that would otherwise join the escape before them, and the lengths are given because
    // of the zero bytes. None of this makes the file a problem: the event before it is kept.
    for (const std::string& claim : {std::string("\xFF\xFF"
                                                 "D\x00\x00",
                                                 5),
                                     std::string("\xFF\xFF"
                                                 "F",
                                                 3) +
                                         "camera_",
                                     std::string("\x40\x00"
                                                 "D\x00\x00",
                                                 5) +
                                         std::string(20, '\x01')})
        for (size_t window : {ByteInput::kDefaultWindow, kSmallWindow}) {
            const FlightLogEvents read = Read(start + claim, window);
            EXPECT_EQ(read.problem, "");
            EXPECT_EQ(Counters(read), std::vector<std::int64_t>{1});
        }
}

// Messages longer than the window are passed whole, whatever they hold.
TEST(ULogReader, PassesMessagesLargerThanTheWindow) {
    // 65535 is the most the 16-bit size can hold, and with its 3 bytes of header the message spans
    // more than sixteen small windows. Its content is the type letter of data rows, so a reader
    // that resumed anywhere inside would take the filling for messages.
    const std::string large = ULogMessage('I', std::string(65535, 'D'));
    const std::string log = Definitions({kULogCameraCaptureFormat}) + large +
                            ULogSubscriptionMessage(0, 0, "camera_capture") + large +
                            CameraRow(0, 1, 1, kUtcUs) + large + CameraRow(0, 2, 2, kUtcUs);
    EXPECT_EQ(Counters(Read(log, kSmallWindow)), (std::vector<std::int64_t>{1, 2}));
}

TEST(ULogReader, DeclaredCameraWithoutRowsGivesNoEvents) {
    // A log that ends early is still a log: without events, with only its header, or with a camera
    // declared but no row. None of them may bring up a note, since nothing was skipped.
    for (const std::string& log : {ULogBytes({}), ULogFileHeader(),
                                   Definitions({kULogCameraCaptureFormat}) +
                                       ULogSubscriptionMessage(0, 0, "camera_capture")}) {
        const FlightLogEvents read = Read(log);
        EXPECT_EQ(read.problem, "");
        EXPECT_TRUE(read.events.empty());
        EXPECT_TRUE(read.notes.empty());
    }
}

TEST(ULogReader, SaysWhenTheCameraFormatCannotBeRead) {
    // The first format lacks the counter, the second uses a type nobody defines, and in the third
    // camera_capture and loop contain each other, so a size worked out by plain recursion would
    // never end. The row that follows is there to be refused, and the reason appears as one note
    // without a count.
    for (std::string_view format :
         {std::string_view("camera_capture:uint64_t timestamp;double lat;"), // no seq
          std::string_view("camera_capture:mystery m;uint64_t timestamp;uint32_t seq;"),
          std::string_view("camera_capture:loop l;uint64_t timestamp;uint32_t seq;")}) {
        const std::string log = Definitions({format, "loop:camera_capture inner;"}) +
                                ULogSubscriptionMessage(0, 0, "camera_capture") +
                                ULogDataMessage(0, std::string(64, '\x01'));
        const FlightLogEvents read = Read(log);
        EXPECT_TRUE(read.events.empty()) << format;
        EXPECT_EQ(read.notes, (std::vector<LogNote>{{"The camera_capture format cannot be read."}}))
            << format;
    }
}

TEST(ULogReader, RefusesWhatIsNoULog) {
    std::string wrongMagic = ULogBytes(Flight());
    // A single changed byte in an otherwise complete log is enough for refusal. The other inputs
    // are empty, shorter than the header, or the text of another log format, and they get the same
    // answer.
    wrongMagic[6] = 0x36;
    for (const std::string& bytes : {std::string(), std::string("ULog"), wrongMagic,
                                     std::string("FMT, 128, 89, FMT, BBnNZ, Type\r\n")}) {
        const FlightLogEvents read = Read(bytes);
        EXPECT_EQ(read.problem, "The file does not begin with the ULog header.");
        EXPECT_TRUE(read.events.empty());
    }
}

TEST(ULogReader, HonoursStopNowAndThen) {
    ULogWriteOptions options;
    options.fillerMessages = 100000;
    const std::string log = ULogBytes({Flight()[0], Flight()[1]}, options);
    // The callback answers true on its second call. A final count of exactly 2 shows that the
    // reader stopped at once and did not ask again.
    int calls = 0;
    ByteInput input = ByteInput::OverMemory(log);
    EXPECT_THROW(ReadULog(input, [&calls] { return ++calls == 2; }), TriggerLogStopped);
    EXPECT_EQ(calls, 2);

    // Starts over with a fresh input, because the first one was left partway through. This
    // callback counts its calls but never asks to stop, so both events must arrive.
    calls = 0;
    ByteInput whole = ByteInput::OverMemory(log);
    EXPECT_EQ(ReadULog(whole, [&calls] { return ++calls < 0; }).events.size(), 2u);
    // Asked now and then, not for every message.
    EXPECT_GE(calls, 1);
    // Allows at most 200 calls, which keeps the cost of asking small next to the reading, while
    // the lower bound above makes sure that a long log can be stopped at all.
    EXPECT_LE(calls, 2 * 100000 / 1000);
}

} // namespace
