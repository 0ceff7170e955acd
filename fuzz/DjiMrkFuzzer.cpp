// Any bytes as a DJI timestamp file: events whose every value is one a line can
// hold, notes that count something, never a crash.

#include "DjiMrk.h"
#include "FlightLogReaders.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// Unix milliseconds of GPS week 1 and of week 100000, with room for the leap seconds.
constexpr std::int64_t kEarliestMs = (315964800LL + 604800 - 60) * 1000;
constexpr std::int64_t kLatestMs = (315964800LL + 100001LL * 604800) * 1000;

void CheckEvent(const CameraEvent& event) {
    Require(event.instance == 0);
    Require(event.counter >= std::numeric_limits<std::int32_t>::min() &&
            event.counter <= std::numeric_limits<std::int32_t>::max());
    Require(event.utcMs >= kEarliestMs && event.utcMs <= kLatestMs);
    Require(std::fabs(event.latitude) <= 90 && std::fabs(event.longitude) <= 180);
    Require(std::isnan(event.baroAltitude) && std::isnan(event.compass));
    Require(!std::isinf(event.gpsAltitude));
    for (const double extra : event.extras)
        Require(!std::isinf(extra));
    Require(std::isnan(event.extras[kMrkExtraCount]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A small window reaches the cutting of long lines with small inputs, and
    // costs the sanitizers less than the default one.
    const size_t window = size > 0 && data[0] % 4 == 0 ? ByteInput::kDefaultWindow : 4096;
    ByteInput input = ByteInput::OverMemory(bytes, window);
    const FlightLogEvents log = ReadDjiMrk(input);
    Require(log.problem.empty());
    Require(log.extraNames.size() == kMrkExtraCount);
    std::int64_t lines = 0;
    for (const char c : bytes)
        lines += c == '\n' || c == '\r';
    std::int64_t counted = static_cast<std::int64_t>(log.events.size());
    for (const LogNote& note : log.notes) {
        Require(note.count > 0);
        counted += note.count;
    }
    // Each event or skipped line is one line of the input.
    Require(counted <= lines + 1);
    for (const CameraEvent& event : log.events)
        CheckEvent(event);
    return 0;
}
