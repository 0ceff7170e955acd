/*
 * Checks the conversion of positions to EXIF rationals and the search for the start of a JPEG's
 * image data. The GPS tests pass plain numbers to the conversion and range functions, and the JPEG
 * tests send short hand-built byte sequences through Scan and look at the state and offset that
 * come back.
 */
#include "GpsValues.h"
#include "JpegHead.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace {

double DegreesOf(const std::array<GpsRational, 3>& dms) {
    return dms[0].Value() + dms[1].Value() / 60 + dms[2].Value() / 3600;
}

TEST(GpsValuesTest, DegreesMinutesSecondsHoldTheAngleToBetterThanATenMillionth) {
    // The angle comes back without its sign, hence std::abs. A millionth of a second is about
    // 2.8e-10 degrees, well inside the tolerance.
    for (const double degrees :
         {0.0, 9.173521, -47.9876543, 179.9999999, -89.99999999, 48.5, 0.00000004, 12.3456789})
        EXPECT_NEAR(DegreesOf(DegreesMinutesSeconds(degrees)), std::abs(degrees), 1e-8) << degrees;
}

TEST(GpsValuesTest, SecondsThatRoundUpCarryIntoMinutesAndDegrees) {
    // The part below 48 is 59 minutes and 59.99999996 seconds, which rounds to 60 at six decimals;
    // without a carry the result would be 47, 59, 60.
    const auto dms = DegreesMinutesSeconds(47.99999999999);
    EXPECT_EQ(dms[0], (GpsRational{48, 1}));
    EXPECT_EQ(dms[1], (GpsRational{0, 1}));
    EXPECT_EQ(dms[2], (GpsRational{0, 1000000}));
}

TEST(GpsValuesTest, AltitudeToTheMillimetreAndHeadingWithinACircle) {
    EXPECT_EQ(AltitudeRational(512.3456), (GpsRational{512346, 1000}));
    EXPECT_EQ(AltitudeRational(-27.5), (GpsRational{27500, 1000}));
    // Rounding can itself reach the full circle: 359.999 gives 36000 hundredths, which must become
    // 0. Likewise -0.001 wraps to 359.999 and then to 0.
    const std::pair<double, std::uint32_t> headings[] = {{0, 0},       {359.9, 35990}, {359.999, 0},
                                                         {-10, 35000}, {720.25, 25},   {-0.001, 0}};
    for (const auto& [degrees, hundredths] : headings)
        EXPECT_EQ(HeadingRational(degrees), (GpsRational{hundredths, 100})) << degrees;
}

TEST(GpsValuesTest, RangesRefuseWhatNoTagCanHold) {
    // The limits themselves are accepted, and a heading of 400 passes because headings are wrapped
    // into the circle.
    EXPECT_TRUE(IsLatitude(-90) && IsLongitude(180) && IsAltitude(-430) && IsHeading(400));
    EXPECT_FALSE(IsLatitude(90.0001) || IsLongitude(-180.5) || IsAltitude(2e6));
    EXPECT_FALSE(IsLatitude(std::nan("")) || IsHeading(INFINITY));
}

JpegHeadEnd Scan(const std::vector<unsigned char>& bytes) {
    return FindJpegHeadEnd(bytes.data(), bytes.size());
}

TEST(JpegHeadTest, FindsTheStartOfScanBehindSegmentsFillBytesAndRestarts) {
    // The segment length 4 counts its own two bytes, so the segment ends at offset 8. A fill byte,
    // the restart marker FF D0, which has no length, and another fill byte at 11 follow; the
    // offset wanted is that of the FF directly before DA.
    const std::vector<unsigned char> jpeg{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x04, 0xFF, 0xDA,
                                          0xFF, 0xFF, 0xD0, 0xFF, 0xFF, 0xDA, 0x12};
    const JpegHeadEnd end = Scan(jpeg);
    EXPECT_EQ(end.state, JpegHeadState::Found);
    // The bytes FF DA inside the segment are its content, not a marker.
    EXPECT_EQ(end.sosOffset, 12u);
}

TEST(JpegHeadTest, DamagedOrShortHeadsAreToldApart) {
    // NeedMore is for heads that further bytes could still complete: the cut segment announces
    // 4096 bytes and ends after three.
    const std::pair<std::vector<unsigned char>, JpegHeadState> cases[] = {
        {{0x89, 0x50, 0x4E, 0x47}, JpegHeadState::Malformed},                  // a PNG
        {{0xFF, 0xD8, 0xFF, 0xD9}, JpegHeadState::Malformed},                  // no image data
        {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01}, JpegHeadState::Malformed},      // length below 2
        {{0xFF, 0xD8, 0x00, 0x00}, JpegHeadState::Malformed},                  // no marker
        {{0xFF, 0xD8, 0xFF, 0xE1, 0x10, 0x00, 0x01}, JpegHeadState::NeedMore}, // cut segment
        {{0xFF}, JpegHeadState::NeedMore},
    };
    for (const auto& [bytes, state] : cases)
        EXPECT_EQ(Scan(bytes).state, state) << bytes.size();
}

} // namespace
