#include "DjiMrkWriter.h"

#include "DjiMrk.h"
#include "GpsTime.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// What a fixed RTK solution with a typical antenna-to-camera lever arm shows.
constexpr std::array<double, kMrkExtraCount> kTypicalExtras{0.012345, 0.010234, 0.021456, 50,
                                                            -21,      14,       188};

// GPS milliseconds since the GPS epoch of a UTC moment: the leap seconds in
// force once GPS time has reached it.
std::int64_t GpsMsOfUtc(std::int64_t utcMs) {
    const std::int64_t sinceEpoch = utcMs - kGpsEpochUnixSeconds * 1000;
    // The count depends on GPS time, which is ahead of the input, so it is looked up again at the
    // shifted moment until it stops growing. Ten seconds short of a step from 17 to 18, the first
    // lookup gives 17 and the next gives 18.
    int leap = GpsLeapSecondsAt(sinceEpoch);
    for (int next = GpsLeapSecondsAt(sinceEpoch + leap * 1000LL); next > leap;
         next = GpsLeapSecondsAt(sinceEpoch + leap * 1000LL))
        leap = next;
    return sinceEpoch + leap * 1000LL;
}

// "." as the point in any locale, padded with blanks in front to width.
void AppendFixed(std::string& out, double value, int decimals, size_t width = 0) {
    char text[64];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    const size_t length = static_cast<size_t>(end - text);
    // The width is a minimum: 50 at width 6 gets four blanks in front, and longer numbers are not
    // cut.
    if (length < width)
        out.append(width - length, ' ');
    out.append(text, length);
}

double ExtraOrTypical(const CameraEvent& event, int extra) {
    const double value = event.extras[static_cast<size_t>(extra)];
    return std::isfinite(value) ? value : kTypicalExtras[static_cast<size_t>(extra)];
}

void AppendTime(std::string& out, std::int64_t gpsMs, const std::string& separator) {
    // 604,801,005 ms is week 1 and 1,005 ms, written as 1.005000, the separator and [1].
    const std::int64_t week = gpsMs / kMillisecondsPerGpsWeek;
    const std::int64_t msOfWeek = gpsMs % kMillisecondsPerGpsWeek;
    out += std::to_string(msOfWeek / 1000);
    const std::int64_t ms = msOfWeek % 1000;
    out += '.';
    // Digit by digit, to keep leading zeros: 5 ms has to read 005.
    out += static_cast<char>('0' + ms / 100);
    out += static_cast<char>('0' + ms / 10 % 10);
    out += static_cast<char>('0' + ms % 10);
    out += "000";
    out += separator;
    out += '[' + std::to_string(week) + ']';
}

void AppendLine(std::string& out, std::int64_t index, std::int64_t gpsMs, const CameraEvent& event,
                const DjiMrkWriteOptions& options) {
    const std::string& tab = options.separator;
    out += std::to_string(index) + tab;
    AppendTime(out, gpsMs, tab);
    const char* offsetLabels[] = {",N", ",E", ",V"};
    for (int i = 0; i < 3; ++i) {
        out += tab;
        // Relies on the north, east and vertical offsets being neighbours among the extras, in the
        // order of the labels.
        AppendFixed(out, ExtraOrTypical(event, kMrkOffsetNorth + i), 0, 6);
        out += offsetLabels[i];
    }
    out += tab;
    AppendFixed(out, event.latitude, 8);
    out += ",Lat" + tab;
    AppendFixed(out, event.longitude, 8);
    out += ",Lon" + tab;
    AppendFixed(out, event.gpsAltitude, 3);
    out += ",Ellh" + tab;
    for (int i = kMrkStdDevNorth; i <= kMrkStdDevVertical; ++i) {
        if (i != kMrkStdDevNorth)
            out += ", ";
        AppendFixed(out, ExtraOrTypical(event, i), 6);
    }
    out += tab;
    AppendFixed(out, ExtraOrTypical(event, kMrkFixQuality), 0);
    out += ",Q" + options.lineEnd;
}

CameraEvent PlaceholderOf(const CameraEvent& event) {
    CameraEvent placeholder;
    placeholder.counter = event.counter;
    placeholder.latitude = placeholder.longitude = placeholder.gpsAltitude = 0;
    // Zeros count as finite, so ExtraOrTypical keeps them; unset extras would show a good fix in a
    // placeholder line.
    for (int i = 0; i < kMrkExtraCount; ++i)
        placeholder.extras[static_cast<size_t>(i)] = 0;
    return placeholder;
}

} // namespace

std::string DjiMrkBytes(const std::vector<CameraEvent>& events, const DjiMrkWriteOptions& options) {
    std::string out;
    // An estimate of the line length; longer lines only make the string grow.
    out.reserve(events.size() * 140);
    for (size_t i = 0; i < events.size(); ++i) {
        const CameraEvent& event = events[i];
        const bool placeholder =
            options.placeholderEvery > 0 && (i + 1) % size_t(options.placeholderEvery) == 0;
        if (placeholder)
            AppendLine(out, event.counter, 0, PlaceholderOf(event), options);
        else
            AppendLine(out, event.counter, GpsMsOfUtc(event.utcMs), event, options);
    }
    return out;
}
