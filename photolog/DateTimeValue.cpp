#include "DateTimeValue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// 1899-12-30; constant so that values can be worked out during static
// initialisation too.
constexpr QDate kEpoch = QDate::fromJulianDay(2415019);

// The wall-clock date and time of a value, apart: together as a local QDateTime
// they would move a time that a clock change skips.
std::pair<QDate, QTime> DateAndTimeOf(double value) {
    const std::int64_t ms = ToMilliseconds(value);
    // Floor division keeps the time of day positive for values before the epoch.
    std::int64_t days = ms / kMillisecondsPerDay;
    std::int64_t rest = ms % kMillisecondsPerDay;
    if (rest < 0) {
        rest += kMillisecondsPerDay;
        --days;
    }
    return {kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest))};
}

} // namespace

double DateValue(const QDate& date) {
    return static_cast<double>(kEpoch.daysTo(date));
}

double ToDateTimeValue(const QDateTime& dateTime) {
    const QTime time = dateTime.time();
    return DateValue(dateTime.date()) +
           static_cast<double>(time.msecsSinceStartOfDay()) / kMillisecondsPerDay;
}

QDateTime FromDateTimeValue(double value) {
    const auto [date, time] = DateAndTimeOf(value);
    return QDateTime(date, time);
}

std::int64_t ToMilliseconds(double value) {
    // The plugin's values are taken unchecked; keep absurd ones far from every
    // event instead of overflowing.
    constexpr double kLimitDays = 1e9;
    if (std::isnan(value))
        value = -kLimitDays;
    value = std::clamp(value, -kLimitDays, kLimitDays);
    return std::llround(value * static_cast<double>(kMillisecondsPerDay));
}

double FromMilliseconds(std::int64_t ms) {
    return static_cast<double>(ms) / static_cast<double>(kMillisecondsPerDay);
}

void AppendTimeDisplay(QString& text, std::int64_t ms) {
    // Written out by hand: QTime's formatting, once per photo, cost more than
    // the rest of the photo's line.
    const std::int64_t ofDay = std::llabs(ms) % kMillisecondsPerDay;
    const auto seconds = static_cast<int>(ofDay / 1000);
    const int fields[] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            text += QChar(u':');
        text += QChar(u'0' + fields[i] / 10);
        text += QChar(u'0' + fields[i] % 10);
    }
}

QString TimeDisplay(double value) {
    QString text;
    AppendTimeDisplay(text, ToMilliseconds(value));
    return text;
}

QString DateTimeDisplay(double value) {
    const auto [date, time] = DateAndTimeOf(value);
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           time.toString(QStringLiteral("HH:mm:ss"));
}
