#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

// Date-time values are doubles counting days since 1899-12-30 00:00, the fraction
// being the time of day. They carry no zone: a value read from a file time is the
// local wall-clock time.

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// The value of a calendar date at midnight.
double DateValue(const QDate& date);

// The wall-clock date and time of a QDateTime (in its own zone) as a value.
double ToDateTimeValue(const QDateTime& dateTime);

// A value as local date and time, to the nearest millisecond.
QDateTime FromDateTimeValue(double value);

// A value rounded to whole milliseconds, so that times compare exactly.
std::int64_t ToMilliseconds(double value);
// Whole milliseconds back as a value.
double FromMilliseconds(std::int64_t ms);

// The time of day of the value's absolute amount as "hh:mm:ss": whole days and a
// minus sign do not appear.
QString TimeDisplay(double value);
// The same of a time in milliseconds, added to the text.
void AppendTimeDisplay(QString& text, std::int64_t ms);

// The value's date and time to the second, "yyyy-mm-dd hh:mm:ss", as the trigger
// log writes them.
QString DateTimeDisplay(double value);
