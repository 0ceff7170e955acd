// An event's time: from its TimeUS against the GPS clock where the log has GPS
// fixes, else from the row's own GPSTime and GPSWeek, with the leap seconds of
// its date.

#include "DataFlashTestSupport.h"
#include "GpsTime.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint8_t kCam = 50;
constexpr std::uint8_t kGps = 51;

// 2020-06-01T00:00:00.345Z is GPS week 2108, 86418345 ms into it (18 s ahead).
constexpr std::int64_t kEventUtcMs = 1590969600345;
constexpr std::int64_t kWeek = 2108;
constexpr std::int64_t kWeekStartUtcMs = kEventUtcMs - 86418345;
// The receiver's last fix before the event, which the row's GPSTime gives.
constexpr std::int64_t kLastFixUtcMs = kEventUtcMs - 145;
constexpr std::int64_t kBootUtcMs = kEventUtcMs - 100'345;

double WeekMs(std::int64_t utcMs) {
    return static_cast<double>(utcMs - kWeekStartUtcMs);
}
double TimeUs(std::int64_t utcMs) {
    return static_cast<double>((utcMs - kBootUtcMs) * 1000);
}

struct Fix {
    bool afterEvent = false;
    int instance = 0;
    int status = 3;
    std::int64_t utcMs = kLastFixUtcMs;
    std::int64_t clockErrorMs = 0; // a clock other than the camera row's
    std::int64_t week = kWeek;
};

struct ClockCase {
    const char* name;
    std::vector<Fix> fixes;
    std::int64_t expectedUtcMs;
};

void PrintTo(const ClockCase& c, std::ostream* out) {
    *out << c.name;
}

class DataFlashClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(DataFlashClockTest, TimesTheEventByTheFirstReceiversFixes) {
    const ClockCase& c = GetParam();
    const auto writeFixes = [&c](DataFlashLogWriter& log, bool afterEvent) {
        for (const Fix& fix : c.fixes)
            if (fix.afterEvent == afterEvent)
                log.Write(kGps, {TimeUs(fix.utcMs + fix.clockErrorMs), double(fix.instance),
                                 double(fix.status), WeekMs(fix.utcMs), double(fix.week)});
    };
    for (const DataFlashForm form : {DataFlashForm::Binary, DataFlashForm::Text}) {
        SCOPED_TRACE(FormName(form));
        const std::string bytes = DataFlashLog(form, [&](DataFlashLogWriter& log) {
            log.Define(kGps, "GPS", "QBBIH", "TimeUS,I,Status,GMS,GWk");
            log.Define(kCam, "CAM", "QIHLL", "TimeUS,GPSTime,GPSWeek,Lat,Lng");
            writeFixes(log, false);
            log.Write(kCam, {TimeUs(kEventUtcMs), WeekMs(kLastFixUtcMs), double(kWeek), 1, 2});
            writeFixes(log, true);
        });
        const FlightLogEvents events = ReadDataFlash(bytes, form);
        ASSERT_EQ(events.events.size(), 1u);
        EXPECT_EQ(events.events[0].utcMs, c.expectedUtcMs) << UtcTimeText(events.events[0].utcMs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DataFlash, DataFlashClockTest,
    ::testing::Values(
        ClockCase{"WithoutFixesTheRowsOwnGpsTime", {}, kLastFixUtcMs},
        ClockCase{"AFixBefore", {Fix{}}, kEventUtcMs},
        ClockCase{
            "OnlyAFixAfter", {Fix{.afterEvent = true, .utcMs = kEventUtcMs + 55}}, kEventUtcMs},
        ClockCase{"TheNearestFixBefore",
                  {Fix{.utcMs = kLastFixUtcMs - 400, .clockErrorMs = 7000}, Fix{},
                   Fix{.afterEvent = true, .utcMs = kEventUtcMs + 55, .clockErrorMs = -3000}},
                  kEventUtcMs},
        ClockCase{"NotTheSecondReceiver",
                  {Fix{.instance = 1, .clockErrorMs = 5000},
                   Fix{.afterEvent = true, .utcMs = kEventUtcMs + 55}},
                  kEventUtcMs},
        ClockCase{"NotWithoutAFix", {Fix{.status = 1, .clockErrorMs = 5000}}, kLastFixUtcMs},
        ClockCase{"NotInWeekZero", {Fix{.clockErrorMs = 5000, .week = 0}}, kLastFixUtcMs}),
    [](const auto& info) { return std::string(info.param.name); });

// GPS time runs ahead of UTC by the leap seconds of the date; the oldest rows
// carry no week and take the receiver's, across the week's turn too.
struct OwnTimeCase {
    const char* name;
    std::int64_t week; // -1: the rows have no week
    std::int64_t weekMs;
    std::int64_t fixWeek; // 0: no GPS record
    std::int64_t fixWeekMs;
    std::int64_t expectedUtcMs;
};

void PrintTo(const OwnTimeCase& c, std::ostream* out) {
    *out << c.name;
}

class DataFlashOwnTimeTest : public ::testing::TestWithParam<OwnTimeCase> {};

TEST_P(DataFlashOwnTimeTest, UtcFromTheRowsGpsTime) {
    const OwnTimeCase& c = GetParam();
    for (const DataFlashForm form : {DataFlashForm::Binary, DataFlashForm::Text}) {
        SCOPED_TRACE(FormName(form));
        const std::string bytes = DataFlashLog(form, [&](DataFlashLogWriter& log) {
            log.Define(kGps, "GPS", "BIH", "Status,TimeMS,Week");
            if (c.fixWeek != 0)
                log.Write(kGps, {3, double(c.fixWeekMs), double(c.fixWeek)});
            if (c.week < 0) {
                log.Define(kCam, "CAM", "ILL", "GPSTime,Lat,Lng");
                log.Write(kCam, {double(c.weekMs), 1, 2});
            } else {
                log.Define(kCam, "CAM", "IHLL", "GPSTime,GPSWeek,Lat,Lng");
                log.Write(kCam, {double(c.weekMs), double(c.week), 1, 2});
            }
        });
        const FlightLogEvents events = ReadDataFlash(bytes, form);
        ASSERT_EQ(events.events.size(), 1u);
        EXPECT_EQ(events.events[0].utcMs, c.expectedUtcMs) << UtcTimeText(events.events[0].utcMs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DataFlash, DataFlashOwnTimeTest,
    ::testing::Values(
        // 2014-03-10T12:00:00.345Z
        OwnTimeCase{"SixteenSecondsIn2014", 1783, 129616345, 0, 0, 1394452800345},
        // 2020-06-01T00:00:00.345Z
        OwnTimeCase{"EighteenSecondsIn2020", 2108, 86418345, 0, 0, 1590969600345},
        // 2016-12-31T23:59:59.500Z and 2017-01-01T00:00:01Z, either side of a leap second
        OwnTimeCase{"SeventeenBeforeTheLeap", 1930, 16500, 0, 0, 1483228799500},
        OwnTimeCase{"EighteenAfterTheLeap", 1930, 19000, 0, 0, 1483228801000},
        OwnTimeCase{"WeekOfTheFix", -1, 604799800, 2108, 604799600, 1591487981800},
        OwnTimeCase{"WeekAfterTheFixAcrossTheTurn", -1, 200, 2108, 604799800, 1591487982200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataFlashOwnTime, RowsWithoutAWeekAndNoFixAreCountedNotTimed) {
    const std::string bytes = DataFlashLog(DataFlashForm::Binary, [](DataFlashLogWriter& log) {
        log.Define(kCam, "CAM", "ILL", "GPSTime,Lat,Lng");
        log.Write(kCam, {123456, 1, 2});
    });
    const FlightLogEvents events = ReadDataFlash(bytes, DataFlashForm::Binary);
    EXPECT_TRUE(events.events.empty());
    EXPECT_EQ(NoteCount(events, DataFlashNote::kUnreadableRows), 1);
}

} // namespace
