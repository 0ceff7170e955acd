// Any bytes as a PX4 ULog: events or a stated problem, never a crash, and every
// event one the trigger table can show.

#include "FlightLogReaders.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace {

// Small enough that messages straddle refills and some exceed the window.
constexpr size_t kSmallWindow = 4096;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

bool FiniteOrNoValue(double value) {
    return std::isfinite(value) || std::isnan(value);
}

void CheckEvent(const CameraEvent& event) {
    Require(event.counter >= std::numeric_limits<std::int32_t>::min() &&
            event.counter <= std::numeric_limits<std::int32_t>::max());
    Require(event.instance >= 0 && event.instance <= 255);
    // 2000-01-01 to 2200-01-01: a clock that was set.
    Require(event.utcMs >= 946684800000LL && event.utcMs < 7258118400000LL);
    for (double value :
         {event.longitude, event.latitude, event.gpsAltitude, event.baroAltitude, event.compass})
        Require(FiniteOrNoValue(value));
    Require(std::isnan(event.compass) || (event.compass >= 0 && event.compass < 360));
    for (double value : event.extras)
        Require(FiniteOrNoValue(value));
}

void CheckLog(const FlightLogEvents& log) {
    if (!log.problem.empty()) {
        Require(log.events.empty());
        return;
    }
    Require(log.extraNames.size() <= static_cast<size_t>(kMaxExtraColumns));
    for (const CameraEvent& event : log.events)
        CheckEvent(event);
    for (const CameraInstance& camera : CameraInstancesOf(log.events))
        Require(TableOfEvents(log, camera.instance).RowCount() == camera.events + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ByteInput input =
        ByteInput::OverMemory(bytes, size % 2 == 1 ? kSmallWindow : ByteInput::kDefaultWindow);
    CheckLog(ReadULog(input));
    return 0;
}
