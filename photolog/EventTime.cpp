/*
 * Turns the time text of a trigger event into milliseconds, or into a count of days with the time
 * of day as its fraction. The text is cut at the first 'T'; ThreeFields parses both halves, range
 * checks follow, and whole days, time of day and fraction are added up. A text that is refused
 * ends in Fail, which throws, so the lines after a check can use the parsed values directly.
 */
#include "EventTime.h"

#include "DateTimeValue.h"

#include <QDate>

#include <array>
#include <charconv>
#include <optional>

namespace {

constexpr size_t kTimeLength = 8;

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Three unsigned numbers separated by the given character, each of at most
// maxDigits[i] digits.
std::optional<std::array<int, 3>> ThreeFields(std::string_view text, char separator,
                                              const std::array<size_t, 3>& maxDigits) {
    std::array<int, 3> fields{};
    for (size_t i = 0; i < 3; ++i) {
        // The last field takes all the remaining text, so a separator too many ends up inside it
        // and is refused: "1-2-3-" leaves "3-".
        const size_t end = i < 2 ? text.find(separator) : text.size();
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view field = text.substr(0, end);
        // from_chars accepts a minus sign for an int; asking for a leading digit keeps negative
        // fields out.
        if (field.empty() || field.size() > maxDigits[i] || field.front() < '0' ||
            field.front() > '9')
            return std::nullopt;
        const auto [rest, error] =
            std::from_chars(field.data(), field.data() + field.size(), fields[i]);
        if (error != std::errc() || rest != field.data() + field.size())
            return std::nullopt;
        text.remove_prefix(i < 2 ? end + 1 : end);
    }
    return fields;
}

// The milliseconds of a fraction of a second (".456") at the text's start: up
// to three digits, the rest ignored; 0 without one.
std::int64_t FractionMilliseconds(std::string_view text) {
    if (text.size() < 2 || text.front() != '.')
        return 0;
    std::int64_t ms = 0;
    std::int64_t unit = 100;
    // ".4567" adds 400, 50 and 6, then unit drops to 0 and ends the loop; ".5" gives 500.
    for (size_t i = 1; i < text.size() && unit > 0 && text[i] >= '0' && text[i] <= '9'; ++i) {
        ms += (text[i] - '0') * unit;
        unit /= 10;
    }
    return ms;
}

[[noreturn]] void Fail(std::string_view text) {
    throw TimeTextError("\"" + std::string(text) +
                        "\" is not a valid date and time (yyyy-mm-ddThh:mm:ss)");
}

} // namespace

std::int64_t EventTimeMilliseconds(std::string_view text) {
    const size_t t = text.find('T');
    if (t == std::string_view::npos)
        Fail(text);
    const auto date = ThreeFields(TrimBlanks(text.substr(0, t)), '-', {4, 2, 2});
    const auto time = ThreeFields(TrimBlanks(text.substr(t + 1, kTimeLength)), ':', {2, 2, 2});
    if (!date || !time)
        Fail(text);
    const QDate day((*date)[0], (*date)[1], (*date)[2]);
    const auto [hours, minutes, seconds] = *time;
    if (!day.isValid() || hours > 23 || minutes > 59 || seconds > 59)
        Fail(text);
    // The fraction is looked for after the full eight characters, and only when text remains
    // there, since substr throws on a start past the end.
    const size_t afterTime = t + 1 + kTimeLength;
    const std::int64_t fraction =
        afterTime < text.size() ? FractionMilliseconds(text.substr(afterTime)) : 0;
    // 01:02:03 becomes (1 * 60 + 2) * 60 + 3 = 3723 seconds, then 3723000 ms.
    return static_cast<std::int64_t>(DateValue(day)) * kMillisecondsPerDay +
           ((hours * 60 + minutes) * 60 + seconds) * std::int64_t{1000} + fraction;
}

double EventTimeValue(const QString& text) {
    // Must outlive the call below, which reads these bytes through a string_view.
    const QByteArray utf8 = text.toUtf8();
    return static_cast<double>(
               EventTimeMilliseconds(std::string_view(utf8.constData(), size_t(utf8.size())))) /
           kMillisecondsPerDay;
}
