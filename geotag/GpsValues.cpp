/*
 * Turns degrees and metres into unsigned EXIF fractions. The range checks at the end must come
 * first, since the conversions do not test for infinite or oversized values.
 */
#include "GpsValues.h"

#include <cmath>

namespace {

constexpr std::int64_t kMicroSecondsPerMinute = 60 * 1000000LL;
constexpr std::int64_t kMicroSecondsPerDegree = 60 * kMicroSecondsPerMinute;

} // namespace

std::array<GpsRational, 3> DegreesMinutesSeconds(double degrees) {
    // Whole numbers throughout, so that rounding the seconds up carries into
    // minutes and degrees instead of giving 60 seconds.
    const auto total =
        static_cast<std::int64_t>(std::llround(std::abs(degrees) * kMicroSecondsPerDegree));
    // 12.5125 degrees is 45045000000 millionths of a second, which splits into 12, 30 and
    // 45000000/1000000.
    const auto whole = static_cast<std::uint32_t>(total / kMicroSecondsPerDegree);
    const auto minutes =
        static_cast<std::uint32_t>(total % kMicroSecondsPerDegree / kMicroSecondsPerMinute);
    const auto seconds = static_cast<std::uint32_t>(total % kMicroSecondsPerMinute);
    return {GpsRational{whole, 1}, GpsRational{minutes, 1}, GpsRational{seconds, 1000000}};
}

GpsRational AltitudeRational(double metres) {
    // At the limit set by IsAltitude, 1e6 m gives 1000000000, which still fits 32 bits.
    return {static_cast<std::uint32_t>(std::llround(std::abs(metres) * 1000)), 1000};
}

GpsRational HeadingRational(double degrees) {
    // The second modulo catches rounding up to a full circle: 359.996 becomes 36000, then 0. A
    // heading of -90 gives -9000 and, shifted below, 27000.
    auto hundredths = std::llround(std::fmod(degrees, 360.0) * 100) % 36000;
    if (hundredths < 0)
        hundredths += 36000;
    return {static_cast<std::uint32_t>(hundredths), 100};
}

bool IsLatitude(double degrees) {
    return std::isfinite(degrees) && std::abs(degrees) <= 90;
}

bool IsLongitude(double degrees) {
    return std::isfinite(degrees) && std::abs(degrees) <= 180;
}

bool IsAltitude(double metres) {
    return std::isfinite(metres) && std::abs(metres) <= 1e6;
}

bool IsHeading(double degrees) {
    return std::isfinite(degrees);
}
