/*
 * Turns the fixed-width text of a date tag into days, with the time of day as their fraction. The
 * layout is checked first, so that Number can read at fixed positions; the calendar and clock
 * ranges follow, and only then are days and seconds added up.
 */
#include "ExifDate.h"

#include <charconv>
#include <chrono>

namespace {

std::optional<int> Number(std::string_view text, size_t at, size_t digits) {
    int value = 0;
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, first + digits, value);
    // from_chars alone would take "1 " as 1; comparing the end refuses a field that is only partly
    // a number.
    if (error != std::errc() || end != first + digits)
        return std::nullopt;
    return value;
}

// The fraction of a second its sub-second digits give; stops at the first
// character that is not a digit (cameras pad with blanks).
double SubSecondFraction(std::string_view digits) {
    double fraction = 0;
    double scale = 0.1;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            break;
        // Leading zeros keep their weight: "45" gives 0.45, "045" gives 0.045.
        fraction += (c - '0') * scale;
        scale /= 10;
    }
    return fraction;
}

} // namespace

std::optional<double> ExifDateValue(std::string_view text, std::string_view subSeconds) {
    // "YYYY:MM:DD HH:MM:SS"; some writers put "-" in the date part.
    if (text.size() < 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
        text[4] != text[7] || (text[4] != ':' && text[4] != '-'))
        return std::nullopt;
    const auto year = Number(text, 0, 4), month = Number(text, 5, 2), day = Number(text, 8, 2);
    const auto hour = Number(text, 11, 2), minute = Number(text, 14, 2),
               second = Number(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // ok() refuses days such as 30 February, which the conversion to sys_days below would not
    // report.
    if (*year < 1900 || !date.ok() || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    using std::chrono::sys_days;
    constexpr std::chrono::year_month_day kEpoch{std::chrono::year(1899), std::chrono::December,
                                                 std::chrono::day(30)};
    const double days = static_cast<double>((sys_days(date) - sys_days(kEpoch)).count());
    const double seconds =
        ((*hour * 60.0 + *minute) * 60.0 + *second) + SubSecondFraction(subSeconds);
    // "1900:01:01 12:00:00" lies 2 days and 43200 seconds after the epoch, giving 2.5.
    return days + seconds / 86400.0;
}
