/*
 * Turns a GPS week and a time into it into UTC milliseconds, and writes UTC milliseconds as text.
 * UtcMsFromGps checks its input, puts both parts on one GPS millisecond count and takes off the
 * seconds that GpsLeapSecondsAt finds in the table. UtcTimeTextTo splits its value into whole
 * days, which CivilFromDays makes a date, and a time of day. The only shared data is the constant
 * table, so the functions can be called in any order.
 */
#include "GpsTime.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace {

// From IERS leap-seconds.list (TAI-UTC minus the 19 s GPS-TAI): GPS-UTC from
// each date on, as GPS milliseconds since the GPS epoch would reach that date.
struct LeapStep {
    std::int64_t unixSeconds; // the UTC date it starts on
    int gpsMinusUtc;
};
// Rows must stay in ascending order, as the lookup keeps the last step reached. Times after the
// last row keep its 18 s, so a further leap second needs a row here and a larger array size.
constexpr std::array<LeapStep, 18> kLeapSteps{{
    {362793600, 1},   // 1981-07-01
    {394329600, 2},   // 1982-07-01
    {425865600, 3},   // 1983-07-01
    {489024000, 4},   // 1985-07-01
    {567993600, 5},   // 1988-01-01
    {631152000, 6},   // 1990-01-01
    {662688000, 7},   // 1991-01-01
    {709948800, 8},   // 1992-07-01
    {741484800, 9},   // 1993-07-01
    {773020800, 10},  // 1994-07-01
    {820454400, 11},  // 1996-01-01
    {867715200, 12},  // 1997-07-01
    {915148800, 13},  // 1999-01-01
    {1136073600, 14}, // 2006-01-01
    {1230768000, 15}, // 2009-01-01
    {1341100800, 16}, // 2012-07-01
    {1435708800, 17}, // 2015-07-01
    {1483228800, 18}, // 2017-01-01
}};

// Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm).
void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
    // Counts from 0000-03-01 instead, so that a leap day is the last day of its year and month
    // lengths need no leap-year case.
    days += 719468;
    // An era is 400 years, or 146097 days. The subtraction makes the division round down for
    // negative days too.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0. Day 0 (1970-01-01) gives dayOfYear 306 and mp 10, hence
    // January, which belongs to the next civil year.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Fills from the right with leading zeros. The value must not be negative, and digits beyond width
// are dropped.
char* PutDigits(char* out, int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
    return out + width;
}

} // namespace

int GpsLeapSecondsAt(std::int64_t gpsMilliseconds) {
    // Zero holds until the first step, at GPS second 46828801 (362793600 - 315964800 + 1).
    int leap = 0;
    for (const LeapStep& step : kLeapSteps) {
        // A step counts once GPS time has passed the date's start on the GPS clock.
        const std::int64_t stepGpsMs =
            (step.unixSeconds - kGpsEpochUnixSeconds + step.gpsMinusUtc) * 1000;
        if (gpsMilliseconds >= stepGpsMs)
            leap = step.gpsMinusUtc;
    }
    return leap;
}

std::optional<std::int64_t> UtcMsFromGps(std::int64_t week, double millisecondsOfWeek) {
    // The comparisons are negated so that NaN, which fails each of them, is refused as well.
    if (week <= 0 || week > 100000 || !(millisecondsOfWeek >= 0) ||
        !(millisecondsOfWeek < double(kMillisecondsPerGpsWeek)))
        return std::nullopt;
    // Rounding may reach the full week: 604799999.6 becomes 604800000, which is rightly the start
    // of the next one.
    const std::int64_t gpsMs = week * kMillisecondsPerGpsWeek + std::llround(millisecondsOfWeek);
    return kGpsEpochUnixSeconds * 1000 + gpsMs - GpsLeapSecondsAt(gpsMs) * 1000LL;
}

size_t UtcTimeTextTo(std::int64_t utcMilliseconds, char* out) {
    const std::int64_t msPerDay = 86400LL * 1000;
    std::int64_t days = utcMilliseconds / msPerDay;
    std::int64_t msOfDay = utcMilliseconds % msPerDay;
    // Division truncates toward zero, so times before 1970 need a day borrowed: -1 ms becomes day
    // -1 at 86399999 ms, 23:59:59.999.
    if (msOfDay < 0) {
        msOfDay += msPerDay;
        --days;
    }
    int year = 0, month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    const int ms = static_cast<int>(msOfDay % 1000);
    const int seconds = static_cast<int>(msOfDay / 1000);
    // Written digit by digit: a table of many events formats a time for each.
    if (year < 0 || year > 9999)
        return static_cast<size_t>(
            std::snprintf(out, kUtcTimeTextMax, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", year, month,
                          day, seconds / 3600, seconds / 60 % 60, seconds % 60, ms));
    char* o = PutDigits(out, year, 4);
    *o++ = '-';
    o = PutDigits(o, month, 2);
    *o++ = '-';
    o = PutDigits(o, day, 2);
    *o++ = 'T';
    o = PutDigits(o, seconds / 3600, 2);
    *o++ = ':';
    o = PutDigits(o, seconds / 60 % 60, 2);
    *o++ = ':';
    o = PutDigits(o, seconds % 60, 2);
    *o++ = '.';
    o = PutDigits(o, ms, 3);
    return static_cast<size_t>(o - out);
}

std::string UtcTimeText(std::int64_t utcMilliseconds) {
    char text[kUtcTimeTextMax];
    // The length is passed along because the digit-by-digit path writes no terminating zero.
    return std::string(text, UtcTimeTextTo(utcMilliseconds, text));
}
