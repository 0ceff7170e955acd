#pragma once

#include <array>
#include <cstdint>
#include <optional>

// Where a photo was taken, as its trigger event's log row gives it.
struct GpsFix {
    double latitude = 0;            // degrees, south negative
    double longitude = 0;           // degrees, west negative
    std::optional<double> altitude; // metres above sea level, below negative
    std::optional<double> heading;  // degrees from true north
};

// An unsigned EXIF rational.
struct GpsRational {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 1;
    double Value() const { return double(numerator) / double(denominator); }
    bool operator==(const GpsRational&) const = default;
};

// Degrees, minutes and seconds of the angle's size (its sign goes into the
// reference letter); seconds to a millionth, some 3e-11 degree.
std::array<GpsRational, 3> DegreesMinutesSeconds(double degrees);

// The altitude's size to the millimetre.
GpsRational AltitudeRational(double metres);

// A heading brought into 0 <= h < 360, to a hundredth of a degree.
GpsRational HeadingRational(double degrees);

// Whether the value fits the tags: a latitude within +-90, a longitude within
// +-180, an altitude within +-1000 km, any finite heading.
bool IsLatitude(double degrees);
bool IsLongitude(double degrees);
bool IsAltitude(double metres);
bool IsHeading(double degrees);
