#pragma once

#include "TriggerLogReader.h"
#include "TriggerTable.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// What a flight controller's log or an RTK drone's timestamp file says of its
// camera events, before it becomes a trigger table.

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
// Most camera events kept of one log: far more than any flight takes, and few
// enough that a hostile file cannot claim the memory with them. Those beyond
// are counted in a note with kTooManyEventsNote.
constexpr size_t kMostCameraEvents = 250'000;
constexpr const char* kTooManyEventsNote =
    "Camera events beyond the most a trigger table holds left out:";

// Most columns a format adds after the seven of the semicolon log.
constexpr int kMaxExtraColumns = 8;

// One camera event; kNoValue (NaN) where the log holds no such value.
struct CameraEvent {
    int instance = 0;               // the camera, where a log records several; else 0
    std::int64_t counter = 0;       // the number the user sees on the camera or card
    std::int64_t utcMs = 0;         // UTC, milliseconds since 1970-01-01
    double longitude = kNoValue;    // degrees
    double latitude = kNoValue;     // degrees
    double gpsAltitude = kNoValue;  // metres: "GPSAltitude[m](raw)"
    double baroAltitude = kNoValue; // metres: "BaroAltitude[m]"
    double compass = kNoValue;      // degrees: "Compass[deg]"
    std::array<double, kMaxExtraColumns> extras{kNoValue, kNoValue, kNoValue, kNoValue,
                                                kNoValue, kNoValue, kNoValue, kNoValue};
};

// What a reader found in a log.
struct FlightLogEvents {
    // Names of the extra columns (units in brackets), at most kMaxExtraColumns.
    std::vector<std::string> extraNames;
    std::vector<CameraEvent> events; // in the log's order
    std::vector<LogNote> notes;
    // Empty unless the file is refused as a whole: an English key (looked up),
    // such as an unknown incompatible feature flag.
    std::string problem;
};

// The same value a float holds, as the shortest decimal that reads back as it
// ("158.37", not 158.369995117188): logs store many values as floats.
double FloatAsDecimal(float value);

// One camera of a log and its number of events.
struct CameraInstance {
    int instance = 0;
    int events = 0;
    bool operator==(const CameraInstance&) const = default;
};
// The cameras of the events, in order of their numbers.
std::vector<CameraInstance> CameraInstancesOf(const std::vector<CameraEvent>& events);

// The trigger table of one camera's events: Counter, Time, Longitude, Latitude,
// GPSAltitude[m](raw), BaroAltitude[m], Compass[deg], then the extra columns;
// an empty cell where an event has no value. Events whose counter does not fit
// the table's whole numbers are left out.
TriggerTableData TableOfEvents(const FlightLogEvents& log, int instance);
