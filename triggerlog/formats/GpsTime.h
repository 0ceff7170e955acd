#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// GPS time runs ahead of UTC by the leap seconds inserted since 1980-01-06.

// Seconds from 1970-01-01 (UTC) to the start of GPS time.
constexpr std::int64_t kGpsEpochUnixSeconds = 315964800;
constexpr std::int64_t kMillisecondsPerGpsWeek = 604800LL * 1000;

// GPS minus UTC at a moment given in GPS milliseconds since the GPS epoch.
int GpsLeapSecondsAt(std::int64_t gpsMilliseconds);

// UTC milliseconds since the Unix epoch of a GPS week and a time into it (in
// milliseconds, fraction allowed); nothing for a week or time that names no
// moment of a log (week 0 or below, time outside the week).
std::optional<std::int64_t> UtcMsFromGps(std::int64_t week, double millisecondsOfWeek);

// "YYYY-MM-DDTHH:MM:SS.mmm" of UTC milliseconds since the Unix epoch.
std::string UtcTimeText(std::int64_t utcMilliseconds);
// The same into out, which holds kUtcTimeTextMax characters; returns how many
// it wrote (no terminating zero).
constexpr size_t kUtcTimeTextMax = 48;
size_t UtcTimeTextTo(std::int64_t utcMilliseconds, char* out);
