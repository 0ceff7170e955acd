/*
 * Checks the conversion from GPS week and milliseconds of the week to UTC milliseconds, and the
 * writing of such milliseconds as text. The table-driven suite chains the two: a week and time go
 * through UtcMsFromGps and the result through UtcTimeText, so a failure there can come from either
 * function. The single tests after it pin them down apart, with rounding at a week's end, refused
 * input, and text for moments far from the GPS era.
 */
#include "GpsTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

struct GpsCase {
    const char* name;
    std::int64_t week;
    double msOfWeek;
    const char* utc;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter; without
// it a failure would show the struct's raw bytes.
void PrintTo(const GpsCase& c, std::ostream* out) {
    *out << c.name;
}

class GpsTimeToUtc : public testing::TestWithParam<GpsCase> {};

TEST_P(GpsTimeToUtc, GivesTheDatesUtc) {
    // GPS time runs ahead of UTC by the leap seconds inserted so far. Week 1930 begins on
    // 2017-01-01 by the GPS clock: 16999 ms less 17 s is 1 ms before midnight, while at 18000 ms
    // the count is 18 and the result is midnight itself.
    const std::optional<std::int64_t> utcMs = UtcMsFromGps(GetParam().week, GetParam().msOfWeek);
    ASSERT_TRUE(utcMs.has_value());
    EXPECT_EQ(UtcTimeText(*utcMs), GetParam().utc);
}

// Around each step: the last second of the old day, the inserted second (read as
// the new day's first, as Unix time counts it) and the new day once the GPS
// clock has passed it with the new leap count.
INSTANTIATE_TEST_SUITE_P(
    GpsTime, GpsTimeToUtc,
    testing::Values(GpsCase{"Before1024WeekRollover", 1024, 13000, "1999-08-22T00:00:00.000"},
                    GpsCase{"In2008", 1484, 30614000, "2008-06-15T08:30:00.000"},
                    GpsCase{"Before2009", 1512, 345613999, "2008-12-31T23:59:59.999"},
                    GpsCase{"Inserted2009", 1512, 345614500, "2009-01-01T00:00:00.500"},
                    GpsCase{"From2009", 1512, 345615000, "2009-01-01T00:00:00.000"},
                    GpsCase{"Before2012", 1695, 14999, "2012-06-30T23:59:59.999"},
                    GpsCase{"Inserted2012", 1695, 15500, "2012-07-01T00:00:00.500"},
                    GpsCase{"From2012", 1695, 16000, "2012-07-01T00:00:00.000"},
                    GpsCase{"Before2015", 1851, 259215999, "2015-06-30T23:59:59.999"},
                    GpsCase{"Inserted2015", 1851, 259216500, "2015-07-01T00:00:00.500"},
                    GpsCase{"From2015", 1851, 259217000, "2015-07-01T00:00:00.000"},
                    GpsCase{"In2016", 1896, 382970000, "2016-05-12T10:22:33.000"},
                    GpsCase{"Before2017", 1930, 16999, "2016-12-31T23:59:59.999"},
                    GpsCase{"Inserted2017", 1930, 17500, "2017-01-01T00:00:00.500"},
                    GpsCase{"From2017", 1930, 18000, "2017-01-01T00:00:00.000"},
                    GpsCase{"In2020", 2116, 561618000, "2020-08-01T12:00:00.000"},
                    GpsCase{"FractionRoundedDown", 1930, 18000.4, "2017-01-01T00:00:00.000"},
                    GpsCase{"FractionRoundedUp", 1930, 18000.5, "2017-01-01T00:00:00.001"}),
    [](const testing::TestParamInfo<GpsCase>& info) { return info.param.name; });

TEST(GpsTime, WeeksEndRoundsIntoTheNextWeek) {
    // 604799999.7 rounds to 604800000, a full week, which has to carry over into week 2117 rather
    // than be refused.
    EXPECT_EQ(UtcMsFromGps(2116, 604799999.7), UtcMsFromGps(2117, 0));
    EXPECT_EQ(*UtcMsFromGps(2117, 0) - *UtcMsFromGps(2116, 604799999), 1);
}

TEST(GpsTime, NamesNoMomentForInvalidWeeksAndTimes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The range applies to the time before rounding: 604800000 is refused although 604799999.7
    // passes above. The extreme weeks would overflow 64 bits if multiplied into milliseconds, and
    // NaN compares false with both bounds, so a check for lying outside them would let it through.
    const struct {
        std::int64_t week;
        double msOfWeek;
    } invalid[] = {{0, 1000},
                   {-1, 1000},
                   {std::numeric_limits<std::int64_t>::min(), 0},
                   {std::numeric_limits<std::int64_t>::max(), 0},
                   {1'000'000, 0},
                   {1930, -1},
                   {1930, -0.6},
                   {1930, 604800000},
                   {1930, nan},
                   {1930, infinity},
                   {1930, -infinity}};
    for (const auto& time : invalid)
        EXPECT_FALSE(UtcMsFromGps(time.week, time.msOfWeek).has_value())
            << time.week << " " << time.msOfWeek;
}

TEST(GpsTime, UtcTimeTextWritesDateTimeAndMilliseconds) {
    // Negative times need division that rounds down: truncating -1 towards zero would stay on
    // 1970-01-01 with a negative time of day. The year 2000 has a 29 February and 2100 has none,
    // 2147483648 seconds no longer fit 32 signed bits, and years are padded to four digits but may
    // grow to five.
    const struct {
        std::int64_t ms;
        const char* text;
    } cases[] = {{0, "1970-01-01T00:00:00.000"},
                 {951868799999, "2000-02-29T23:59:59.999"},
                 {1483228799999, "2016-12-31T23:59:59.999"},
                 {2147483648000, "2038-01-19T03:14:08.000"},
                 {4107542400000, "2100-03-01T00:00:00.000"},
                 {-1, "1969-12-31T23:59:59.999"},
                 {-30636399476996, "0999-03-04T01:02:03.004"},
                 {-62135596800001, "0000-12-31T23:59:59.999"},
                 {253402300800000, "10000-01-01T00:00:00.000"}};
    for (const auto& c : cases)
        EXPECT_EQ(UtcTimeText(c.ms), c.text) << c.ms;
}

} // namespace
