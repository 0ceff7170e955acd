#pragma once

// What any bytes read as a DataFlash log must give: events whose numbers are
// numbers or none, counters and cameras a table can hold, a table per camera
// with a row per event, and nothing the reader promises to bound beyond it.

#include "ByteInput.h"
#include "CameraEvents.h"
#include "DataFlashSchema.h"
#include "GpsTime.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace dataflash_fuzz {

inline void Require(bool condition) {
    if (!condition)
        std::abort();
}

inline void RequireNumberOrNone(double value) {
    Require(std::isfinite(value) || std::isnan(value));
}

inline void CheckEvents(const FlightLogEvents& log) {
    Require(log.problem.empty());
    Require(log.extraNames.size() <= static_cast<size_t>(kMaxExtraColumns));
    Require(log.events.size() <= kMostCameraEvents);
    for (const CameraEvent& event : log.events) {
        Require(event.instance >= 0 && event.instance <= 255);
        Require(event.counter >= std::numeric_limits<std::int32_t>::min() &&
                event.counter <= std::numeric_limits<std::int32_t>::max());
        // From the start of GPS time to the year 2200.
        Require(event.utcMs >= kGpsEpochUnixSeconds * 1000 - 18000 && event.utcMs <= 7258118400000);
        for (const double value : {event.longitude, event.latitude, event.gpsAltitude,
                                   event.baroAltitude, event.compass})
            RequireNumberOrNone(value);
        for (const double value : event.extras)
            RequireNumberOrNone(value);
    }
    for (const LogNote& note : log.notes)
        Require(note.key != nullptr && note.key[0] != '\0' && note.count >= -1);
    for (const CameraInstance& camera : CameraInstancesOf(log.events))
        Require(TableOfEvents(log, camera.instance).RowCount() == camera.events + 1);
}

// The bytes, through a small window when their first byte is odd, so that
// records and lines fall across refills.
inline ByteInput InputOf(const std::uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t window = size > 0 && (data[0] & 1) ? 4096 : ByteInput::kDefaultWindow;
    return ByteInput::OverMemory(bytes, window);
}

} // namespace dataflash_fuzz
