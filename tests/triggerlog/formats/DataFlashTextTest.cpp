// The text form as ground stations and old firmware wrote it: junk before the
// first record, mixed line ends, both separators, values already scaled.

#include "DataFlashTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// GPS week 1954, 220518000 ms: 2017-06-20T13:15:00Z (18 leap seconds).
constexpr std::int64_t kFirstUtcMs = 1497964500000;

const std::string kOldTextLog =
    "ArduCopter V3.1.5\r\n"
    "Free RAM: 1331\r\n"
    "\r\n"
    "FMT, 128, 89, FMT, BBnNZ, Type,Length,Name,Format\r\n"
    "FMT, 148, 31, CAM, IHLLeeccC, GPSTime,GPSWeek,Lat,Lng,Alt,RelAlt,Roll,Pitch,Yaw\n"
    "FMT, 145, 67, MSG, Z, Message\r\n"
    "MSG, CAM, GPS, TRIG: not rows\r\n"
    "CAM, 220518000, 1954, 48.8444203, 1.4597241, 158.37, 68.20, 1E-05, -2.80, 243.96\r\n"
    "CAMERA, 1, 2, 3\n"
    "CAM,220519500,1954,-48.8444,-1.45972,158.5,68,5.1,-2.8,244\n"
    "GPS\r\n"
    "CAM, 220521000, 1954, 48.8445, 1.4598, 1.5e2, 6.82E+01, 0, 0, 0";

TEST(DataFlashText, ReadsOldLogsWithJunkMixedEndsAndBothSeparators) {
    const FlightLogEvents log = ReadDataFlash(kOldTextLog, DataFlashForm::Text);
    ASSERT_EQ(log.events.size(), 3u);
    const CameraEvent& first = log.events[0];
    EXPECT_EQ(first.counter, 1);
    EXPECT_EQ(first.utcMs, kFirstUtcMs);
    // Already scaled: taken as written.
    EXPECT_DOUBLE_EQ(first.latitude, 48.8444203);
    EXPECT_DOUBLE_EQ(first.longitude, 1.4597241);
    EXPECT_DOUBLE_EQ(first.gpsAltitude, 158.37);
    EXPECT_DOUBLE_EQ(first.baroAltitude, 68.2);
    EXPECT_DOUBLE_EQ(first.extras[kDataFlashRoll], 1e-05);
    EXPECT_DOUBLE_EQ(first.extras[kDataFlashPitch], -2.8);
    EXPECT_DOUBLE_EQ(first.compass, 243.96);

    const CameraEvent& second = log.events[1];
    EXPECT_EQ(second.counter, 2);
    EXPECT_EQ(second.utcMs, kFirstUtcMs + 1500);
    EXPECT_DOUBLE_EQ(second.latitude, -48.8444);
    EXPECT_DOUBLE_EQ(second.compass, 244);

    const CameraEvent& last = log.events[2];
    EXPECT_EQ(last.utcMs, kFirstUtcMs + 3000);
    EXPECT_DOUBLE_EQ(last.gpsAltitude, 150);
    EXPECT_DOUBLE_EQ(last.baroAltitude, 68.2);
    EXPECT_TRUE(log.notes.empty());
}

// A row short of its fields (a line cut off) is no event; one whose values
// are not numbers has no counter or time to give.
TEST(DataFlashText, RowsThatCannotBeReadAreCounted) {
    const std::string text = "FMT, 146, 24, CAM, QBHIHL, TimeUS,I,Img,GPSTime,GPSWeek,Lat\n"
                             "CAM, 1000, 0, 7, 220518000, 1954, 48.5\n"
                             "CAM, 2000, 0, seven, 220519000, 1954, 48.5\n"
                             "CAM, 3000, 0, 9, 220520000, 1954\n"
                             "CAM, 4000, 0, 10, 220521000, week, 48.5\n"
                             "CAM, 5000, 0, 1e10, 220522000, 1954, 48.5\n"
                             "CAM, 6000, 0, 12, 220523000, 1954, north\n";
    const FlightLogEvents log = ReadDataFlash(text, DataFlashForm::Text);
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0].counter, 7);
    EXPECT_EQ(log.events[1].counter, 12);
    EXPECT_TRUE(std::isnan(log.events[1].latitude));
    EXPECT_EQ(log.notes, (std::vector<LogNote>{{DataFlashNote::kUnreadableRows, 4}}));
}

} // namespace
