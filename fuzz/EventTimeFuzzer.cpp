// Any text as an event's time: a time or TimeTextError. A time that reads is a
// real calendar moment and reads the same when written out again.

#include "DateTimeValue.h"
#include "EventTime.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// The moment written back as "yyyy-mm-ddThh:mm:ss", with ".mmm" when it has
// a fraction of a second.
std::string Written(std::int64_t milliseconds) {
    std::int64_t days = milliseconds / kMillisecondsPerDay;
    std::int64_t ofDay = milliseconds % kMillisecondsPerDay;
    if (ofDay < 0) { // years before 1900 count back from the epoch
        ofDay += kMillisecondsPerDay;
        --days;
    }
    const QDate date = QDate(1899, 12, 30).addDays(days);
    const QString text = QStringLiteral("%1-%2-%3T%4:%5:%6")
                             .arg(date.year(), 4, 10, QLatin1Char('0'))
                             .arg(date.month(), 2, 10, QLatin1Char('0'))
                             .arg(date.day(), 2, 10, QLatin1Char('0'))
                             .arg(ofDay / 3'600'000, 2, 10, QLatin1Char('0'))
                             .arg(ofDay / 60'000 % 60, 2, 10, QLatin1Char('0'))
                             .arg(ofDay / 1000 % 60, 2, 10, QLatin1Char('0'));
    if (ofDay % 1000 == 0)
        return text.toStdString();
    return (text + QStringLiteral(".%1").arg(ofDay % 1000, 3, 10, QLatin1Char('0'))).toStdString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::int64_t milliseconds = 0;
    try {
        milliseconds = EventTimeMilliseconds(text);
    } catch (const TimeTextError&) {
        return 0;
    }
    Require(EventTimeMilliseconds(Written(milliseconds)) == milliseconds);
    // The value form agrees whenever the text is valid UTF-8 (QString would
    // otherwise replace the bad bytes).
    const QString asQString = QString::fromUtf8(text.data(), static_cast<qsizetype>(size));
    if (asQString.toUtf8() == QByteArray(text.data(), static_cast<qsizetype>(size)))
        Require(ToMilliseconds(EventTimeValue(asQString)) == milliseconds);
    return 0;
}
