#include "DjiMrk.h"
#include "DjiMrkWriter.h"
#include "FlightLogReaders.h"
#include "GpsTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

const std::string kDjiLine = "1\t500270.541875\t[2282]\t  -474,N\t   301,E\t   275,V\t"
                             "39.89927023,Lat\t-82.92870067,Lon\t319.265,Ellh\t"
                             "1.982041, 1.388574, 3.559854\t16,Q\r\n";

FlightLogEvents ReadMrk(std::string_view bytes, size_t window = ByteInput::kDefaultWindow) {
    ByteInput input = ByteInput::OverMemory(bytes, window);
    return ReadDjiMrk(input);
}

// The same line again and again, made as it is read, so that a long file costs
// no memory of its own.
ByteInput RepeatedLines(std::string line, std::int64_t times) {
    auto left = std::make_shared<std::int64_t>(times);
    auto text = std::make_shared<std::string>(std::move(line));
    return ByteInput([left, text](char* data, std::int64_t maximum) -> std::int64_t {
        std::int64_t written = 0;
        const auto size = static_cast<std::int64_t>(text->size());
        while (*left > 0 && maximum - written >= size) {
            std::memcpy(data + written, text->data(), text->size());
            written += size;
            --*left;
        }
        return written;
    });
}

std::vector<CameraEvent> SurveyEvents(int count) {
    std::vector<CameraEvent> events;
    for (int i = 0; i < count; ++i) {
        CameraEvent event;
        event.counter = i + 1;
        event.utcMs = 1596283200000 + i * 2317; // from 2020-08-01T12:00:00
        event.latitude = 39.89927023 + i * 0.00001234;
        event.longitude = -82.92870067 - i * 0.00002345;
        event.gpsAltitude = 319.265 + i * 0.125;
        // Half of them with the receiver's own figures, half with the writer's.
        if (i % 2 == 0)
            event.extras = {0.011 + i * 1e-6, 0.009, 0.024, i % 4 == 0 ? 50.0 : 34.0, -21, 14, 188,
                            kNoValue};
        events.push_back(event);
    }
    return events;
}

// Values written with 8, 3 and 6 decimals read back as the decimals they were.
void ExpectSameEvent(const CameraEvent& read, const CameraEvent& written) {
    EXPECT_EQ(read.counter, written.counter);
    EXPECT_EQ(read.utcMs, written.utcMs);
    EXPECT_NEAR(read.latitude, written.latitude, 1e-9);
    EXPECT_NEAR(read.longitude, written.longitude, 1e-9);
    EXPECT_NEAR(read.gpsAltitude, written.gpsAltitude, 1e-4);
    EXPECT_TRUE(std::isnan(read.baroAltitude));
    EXPECT_TRUE(std::isnan(read.compass));
    for (size_t i = 0; i < kMrkExtraCount; ++i) {
        if (std::isfinite(written.extras[i])) {
            EXPECT_NEAR(read.extras[i], written.extras[i], 1e-7) << kDjiMrkExtraNames[i];
        }
    }
}

std::vector<std::int64_t> Counters(const FlightLogEvents& log) {
    std::vector<std::int64_t> counters;
    for (const CameraEvent& event : log.events)
        counters.push_back(event.counter);
    return counters;
}

TEST(DjiMrkReader, ReadsEveryFieldOfDjisLine) {
    const FlightLogEvents log = ReadMrk(kDjiLine);
    EXPECT_EQ(log.extraNames,
              (std::vector<std::string>{"StdDevNorth[m]", "StdDevEast[m]", "StdDevVertical[m]",
                                        "RTKFix(Q)", "OffsetNorth[mm]", "OffsetEast[mm]",
                                        "OffsetDown[mm]"}));
    EXPECT_TRUE(log.notes.empty());
    EXPECT_TRUE(log.problem.empty());
    ASSERT_EQ(log.events.size(), 1u);
    const CameraEvent& event = log.events[0];
    EXPECT_EQ(event.counter, 1);
    // GPS time less the 18 leap seconds of 2023, to the nearest millisecond.
    EXPECT_EQ(UtcTimeText(event.utcMs), "2023-10-06T18:57:32.542");
    EXPECT_DOUBLE_EQ(event.latitude, 39.89927023);
    EXPECT_DOUBLE_EQ(event.longitude, -82.92870067);
    // Ellipsoidal, and the offsets are not applied a second time.
    EXPECT_DOUBLE_EQ(event.gpsAltitude, 319.265);
    EXPECT_TRUE(std::isnan(event.baroAltitude));
    EXPECT_TRUE(std::isnan(event.compass));
    const double extras[] = {1.982041, 1.388574, 3.559854, 16, -474, 301, 275};
    for (size_t i = 0; i < std::size(extras); ++i)
        EXPECT_DOUBLE_EQ(event.extras[i], extras[i]) << log.extraNames[i];
    EXPECT_TRUE(std::isnan(event.extras[kMrkExtraCount]));
}

struct LayoutCase {
    const char* name;
    std::string line;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class DjiMrkLayouts : public testing::TestWithParam<LayoutCase> {};

// Whatever the layout, the fields are DJI's line's.
TEST_P(DjiMrkLayouts, ReadAsDjisLine) {
    const FlightLogEvents expected = ReadMrk(kDjiLine);
    const FlightLogEvents log = ReadMrk(GetParam().line);
    EXPECT_TRUE(log.notes.empty());
    ASSERT_EQ(log.events.size(), 1u);
    const CameraEvent& event = log.events[0];
    EXPECT_EQ(event.counter, expected.events[0].counter);
    EXPECT_EQ(event.utcMs, expected.events[0].utcMs);
    EXPECT_EQ(event.latitude, expected.events[0].latitude);
    EXPECT_EQ(event.longitude, expected.events[0].longitude);
    EXPECT_EQ(event.gpsAltitude, expected.events[0].gpsAltitude);
    for (size_t i = 0; i < kMrkExtraCount; ++i)
        EXPECT_EQ(event.extras[i], expected.events[0].extras[i]) << kDjiMrkExtraNames[i];
}

INSTANTIATE_TEST_SUITE_P(
    DjiMrk, DjiMrkLayouts,
    testing::Values(
        LayoutCase{"LabelsOutOfOrder",
                   "1\t500270.541875\t16,Q\t319.265,Ellh\t-82.92870067,Lon\t39.89927023,Lat\t"
                   "1.982041, 1.388574, 3.559854\t275,V\t301,E\t-474,N\t[2282]\r\n"},
        LayoutCase{"BlanksInsteadOfTabs",
                   "  1   500270.541875 [2282]   -474,N    301,E    275,V 39.89927023,Lat "
                   "-82.92870067,Lon 319.265,Ellh 1.982041, 1.388574, 3.559854 16,Q  \n"},
        LayoutCase{"PaddedWeek",
                   "1\t500270.541875\t[ 2282 ]\t-474,N\t301,E\t275,V\t39.89927023,Lat\t"
                   "-82.92870067,Lon\t319.265,Ellh\t1.982041, 1.388574, 3.559854\t16,Q"},
        LayoutCase{"StandardDeviationsWithoutBlanks",
                   "1\t500270.541875\t[2282]\t-474,N\t301,E\t275,V\t39.89927023,Lat\t"
                   "-82.92870067,Lon\t319.265,Ellh\t1.982041,1.388574,3.559854\t16,Q\r\n"},
        LayoutCase{"FieldOfALaterFirmware",
                   "1\t500270.541875\t[2282]\t-474,N\t301,E\t275,V\t39.89927023,Lat\t"
                   "-82.92870067,Lon\t319.265,Ellh\t1.982041, 1.388574, 3.559854\t16,Q\t7,X\r\n"},
        LayoutCase{"ByteOrderMark", "\xEF\xBB\xBF" + kDjiLine},
        LayoutCase{"CrOnlyAndEmptyLines",
                   "\r\r" + kDjiLine.substr(0, kDjiLine.size() - 2) + "\r \t\r"}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

struct SkipCase {
    const char* name;
    std::string text;
    std::vector<std::int64_t> counters; // of the events read
    std::vector<LogNote> notes;
};

void PrintTo(const SkipCase& c, std::ostream* out) {
    *out << c.name;
}

class DjiMrkSkippedLines : public testing::TestWithParam<SkipCase> {};

TEST_P(DjiMrkSkippedLines, AreCounted) {
    const FlightLogEvents log = ReadMrk(GetParam().text);
    EXPECT_EQ(Counters(log), GetParam().counters);
    EXPECT_EQ(log.notes, GetParam().notes);
    EXPECT_TRUE(log.problem.empty());
}

const std::string kGood = "\t500270.5\t[2282]\t39.9,Lat\t-82.9,Lon\t319.2,Ellh\t50,Q\r\n";
const LogNote kOnePlaceholder{"Placeholder lines skipped:", 1};
const LogNote kOneUnreadable{"Unreadable lines skipped:", 1};

INSTANTIATE_TEST_SUITE_P(
    DjiMrk, DjiMrkSkippedLines,
    testing::Values(
        SkipCase{"WeekZero",
                 "1" + kGood + "2\t0.000000\t[0]\t0.0,Lat\t0.0,Lon\t0.0,Ellh\r\n" + "3" + kGood,
                 {1, 3},
                 {kOnePlaceholder}},
        SkipCase{"NegativeWeekWithoutPosition",
                 "2\t12.5\t[-1]\t0,Q\r\n3" + kGood,
                 {3},
                 {kOnePlaceholder}},
        SkipCase{"TimeAtTheWeeksEnd",
                 "2\t604800.000000\t[2282]\t39.9,Lat\t-82.9,Lon\r\n",
                 {},
                 {kOnePlaceholder}},
        SkipCase{"NegativeTime", "2\t-0.5\t[2282]\t39.9,Lat\t-82.9,Lon\r\n", {}, {kOnePlaceholder}},
        SkipCase{
            "NoLatitude", "1\t500270.5\t[2282]\t-82.9,Lon\r\n2" + kGood, {2}, {kOneUnreadable}},
        SkipCase{"LongitudeUnreadable",
                 "1\t500270.5\t[2282]\t39.9,Lat\t-82,9,Lon\r\n",
                 {},
                 {kOneUnreadable}},
        SkipCase{"NotANumber", "1\t500270.5\t[2282]\tnan,Lat\t-82.9,Lon\r\n", {}, {kOneUnreadable}},
        SkipCase{"LatitudeOutOfRange",
                 "1\t500270.5\t[2282]\t90.5,Lat\t-82.9,Lon\r\n",
                 {},
                 {kOneUnreadable}},
        SkipCase{"NoWeek", "1\t500270.5\t39.9,Lat\t-82.9,Lon\r\n", {}, {kOneUnreadable}},
        // A file cut in the week, written after the position.
        SkipCase{
            "WeekWithoutItsBracket", "1\t500270.5\t39.9,Lat\t-82.9,Lon\t[22", {}, {kOneUnreadable}},
        SkipCase{"WeekBeyondAnyLog",
                 "1\t500270.5\t[9999999]\t39.9,Lat\t-82.9,Lon\r\n",
                 {},
                 {kOneUnreadable}},
        SkipCase{"IndexBeyond32Bits",
                 "2147483648" + kGood + "2147483647" + kGood,
                 {2147483647},
                 {kOneUnreadable}},
        SkipCase{"IndexNotWhole", "1.5" + kGood + "3" + kGood, {3}, {kOneUnreadable}},
        SkipCase{
            "TimeWithComma", "1\t500270,5\t[2282]\t39.9,Lat\t-82.9,Lon\r\n", {}, {kOneUnreadable}},
        SkipCase{"Garbage",
                 "Hello, world\r\n1" + kGood + "\x01\x02\x03\r\n",
                 {1},
                 {{"Unreadable lines skipped:", 2}}},
        SkipCase{"NulBytes",
                 "1" + kGood + std::string(300, '\0') + "\r\n2" + kGood +
                     "3\t500270.5\t[2282]\t39.9,Lat\t-82.9\0,Lon\r\n"s,
                 {1, 2},
                 {{"Unreadable lines skipped:", 2}}},
        SkipCase{"OnlyNulBytes", std::string(5000, '\0'), {}, {kOneUnreadable}},
        SkipCase{"BothKinds",
                 "1\t0\t[0]\r\nx\r\n1\t1\t[0]\r\n\r\n",
                 {},
                 {{"Placeholder lines skipped:", 2}, kOneUnreadable}},
        SkipCase{"BlankLinesAreNoLines", "\r\n  \t \n\n", {}, {}}, SkipCase{"Empty", "", {}, {}}),
    [](const testing::TestParamInfo<SkipCase>& info) { return info.param.name; });

// An event keeps its line even where its other fields cannot be read.
TEST(DjiMrkReader, LeavesEmptyWhatALineDoesNotSay) {
    const FlightLogEvents log =
        ReadMrk("1\t500270.5\t[2282]\t39.9,Lat\t-82.9,Lon\r\n"
                "2\t500270.5\t[2282]\t39.9,Lat\t-82.9,Lon\tx,Ellh\t1.5, 2.5\tx,Q\t12,N\r\n"
                "3\t500270.5\t[2282]\t39.9,Lat\t-82.9,Lon\t1, 2, 3, 4\r\n");
    ASSERT_EQ(log.events.size(), 3u);
    for (const CameraEvent& event : log.events) {
        EXPECT_TRUE(std::isnan(event.gpsAltitude)) << event.counter;
        for (int i = kMrkStdDevNorth; i <= kMrkFixQuality; ++i)
            EXPECT_TRUE(std::isnan(event.extras[static_cast<size_t>(i)])) << event.counter;
    }
    EXPECT_EQ(log.events[1].extras[kMrkOffsetNorth], 12);
    EXPECT_TRUE(std::isnan(log.events[1].extras[kMrkOffsetEast]));
}

struct WriteCase {
    const char* name;
    DjiMrkWriteOptions options;
    size_t window;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

class DjiMrkRoundTrip : public testing::TestWithParam<WriteCase> {};

TEST_P(DjiMrkRoundTrip, GivesTheEventsBack) {
    const std::vector<CameraEvent> events = SurveyEvents(400);
    const std::string bytes = DjiMrkBytes(events, GetParam().options);
    const FlightLogEvents log = ReadMrk(bytes, GetParam().window);
    const int every = GetParam().options.placeholderEvery;
    std::vector<const CameraEvent*> expected;
    for (size_t i = 0; i < events.size(); ++i)
        if (every == 0 || (i + 1) % size_t(every) != 0)
            expected.push_back(&events[i]);
    ASSERT_EQ(log.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ExpectSameEvent(log.events[i], *expected[i]);
    if (every > 0)
        EXPECT_EQ(log.notes, (std::vector<LogNote>{{"Placeholder lines skipped:",
                                                    std::int64_t(events.size()) / every}}));
    else
        EXPECT_TRUE(log.notes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    DjiMrk, DjiMrkRoundTrip,
    testing::Values(WriteCase{"AsDjiWritesIt", {}, ByteInput::kDefaultWindow},
                    WriteCase{"BlanksAndLf", {" ", "\n", 0}, ByteInput::kDefaultWindow},
                    WriteCase{"CrOnly", {"\t", "\r", 0}, ByteInput::kDefaultWindow},
                    WriteCase{"SmallWindow", {"\t", "\r\n", 0}, 256},
                    WriteCase{"Placeholders", {"\t", "\r\n", 7}, 4096}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(DjiMrkWriter, WritesDjisLine) {
    CameraEvent event;
    event.counter = 1;
    event.utcMs = ReadMrk(kDjiLine).events.at(0).utcMs;
    event.latitude = 39.89927023;
    event.longitude = -82.92870067;
    event.gpsAltitude = 319.265;
    event.extras = {1.982041, 1.388574, 3.559854, 16, -474, 301, 275, kNoValue};
    // The writer's times are whole milliseconds.
    EXPECT_EQ(DjiMrkBytes({event}), "1\t500270.542000\t[2282]\t  -474,N\t   301,E\t   275,V\t"
                                    "39.89927023,Lat\t-82.92870067,Lon\t319.265,Ellh\t"
                                    "1.982041, 1.388574, 3.559854\t16,Q\r\n");
}

// Times across a leap second and across the end of a GPS week: no constant
// leap, no week number taken modulo 1024.
TEST(DjiMrkReader, GivesUtcOfEachFilesDate) {
    const FlightLogEvents log =
        ReadMrk("1\t382970.000000\t[1896]\t48.1,Lat\t11.5,Lon\r\n"   // 2016: 17 s
                "2\t604799.500000\t[1896]\t48.1,Lat\t11.5,Lon\r\n"   // the week's last second
                "3\t0.500000\t[1897]\t48.1,Lat\t11.5,Lon\r\n"        // the next week
                "4\t561618.000000\t[2116]\t48.1,Lat\t11.5,Lon\r\n"); // 2020: 18 s
    std::vector<std::string> times;
    for (const CameraEvent& event : log.events)
        times.push_back(UtcTimeText(event.utcMs));
    EXPECT_EQ(times,
              (std::vector<std::string>{"2016-05-12T10:22:33.000", "2016-05-14T23:59:42.500",
                                        "2016-05-14T23:59:43.500", "2020-08-01T12:00:00.000"}));
}

// Wherever the copy of a card's file ends, what was read before stays as it was.
TEST(DjiMrkReader, FileCutAnywhereKeepsTheLinesBefore) {
    const std::vector<CameraEvent> events = SurveyEvents(3);
    const std::string bytes = DjiMrkBytes(events);
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        const FlightLogEvents log = ReadMrk(std::string_view(bytes).substr(0, cut));
        const auto wholeLines =
            static_cast<size_t>(std::count(bytes.begin(), bytes.begin() + long(cut), '\n'));
        ASSERT_GE(log.events.size(), wholeLines) << cut;
        ASSERT_LE(log.events.size(), std::min(wholeLines + 1, events.size())) << cut;
        for (size_t i = 0; i < log.events.size(); ++i) {
            EXPECT_EQ(log.events[i].counter, events[i].counter) << cut;
            EXPECT_EQ(log.events[i].utcMs, events[i].utcMs) << cut;
            EXPECT_NEAR(log.events[i].latitude, events[i].latitude, 1e-9) << cut;
            EXPECT_NEAR(log.events[i].longitude, events[i].longitude, 1e-9) << cut;
        }
    }
}

TEST(DjiMrkReader, LineLongerThanTheWindowIsUnreadable) {
    // Readable on its own, but the window sees only its start.
    const std::string longLine =
        "1" + kGood.substr(0, kGood.size() - 2) + std::string(10000, ' ') + "7,X\r\n";
    const FlightLogEvents log = ReadMrk(longLine + "2" + kGood, 4096);
    EXPECT_EQ(Counters(log), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(log.notes, (std::vector<LogNote>{kOneUnreadable}));
}

TEST(DjiMrkReader, MillionLinesKeepTheMostEventsAndCountTheRest) {
    constexpr std::int64_t kLines = 1'000'000;
    ByteInput input = RepeatedLines("1" + kGood, kLines);
    const FlightLogEvents log = ReadDjiMrk(input);
    EXPECT_EQ(log.events.size(), kMostCameraEvents);
    EXPECT_EQ(log.notes, (std::vector<LogNote>{
                             {kTooManyEventsNote, kLines - std::int64_t(kMostCameraEvents)}}));
}

TEST(DjiMrkReader, StopsWhenAsked) {
    int asked = 0;
    ByteInput input = RepeatedLines("1" + kGood, 1'000'000);
    EXPECT_THROW(ReadDjiMrk(input, [&asked] { return ++asked == 2; }), TriggerLogStopped);
    EXPECT_EQ(asked, 2);
    // Asked now and then, not for every line.
    EXPECT_LT(input.Offset(), 500'000 * (kGood.size() + 1));
}

} // namespace
