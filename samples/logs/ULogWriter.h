#pragma once

#include "CameraEvents.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Camera events written as a PX4 ULog (".ulg"), byte for byte as PX4's logger
// lays the file out, and the pieces such a file is made of, for tests that need
// a file of their own.

struct ULogWriteOptions {
    // Each camera row's timestamp_utc set; false: 0, as when the camera's clock
    // was never set, so that times must come from GPS rows.
    bool utcTimes = true;
    // A vehicle_gps_position row with time_utc_usec shortly before each event.
    bool gpsRows = false;
    // Rows of a sensor topic (with a nested type) before each event, so that a
    // large log holds its events spread through it.
    int fillerMessages = 0;
    // Camera rows without their trailing padding field, as the logger may write them.
    bool omitTrailingPadding = false;
    // The newer camera_capture definition, with `bool report`.
    bool reportField = false;
    // The header's version byte: 0 for early logs, which have no flag bits message.
    std::uint8_t version = 1;
};

// A little-endian payload, put together field by field.
class ULogPayload {
public:
    template <typename T> ULogPayload& Put(T value) {
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        bytes_.append(bytes, sizeof value);
        return *this;
    }
    ULogPayload& Zeros(size_t count) {
        bytes_.append(count, '\0');
        return *this;
    }
    ULogPayload& Text(std::string_view text) {
        bytes_.append(text);
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// camera_capture as PX4 defines it, fields sorted by size.
inline constexpr std::string_view kULogCameraCaptureFormat =
    "camera_capture:uint64_t timestamp;uint64_t timestamp_utc;double lat;double lon;"
    "uint32_t seq;float alt;float ground_distance;float[4] q;int8_t result;"
    "uint8_t[3] _padding0;";
inline constexpr std::string_view kULogCameraCaptureFormatWithReport =
    "camera_capture:uint64_t timestamp;uint64_t timestamp_utc;double lat;double lon;"
    "uint32_t seq;float alt;float ground_distance;float[4] q;int8_t result;bool report;"
    "uint8_t[2] _padding0;";

// The 16-byte file header.
std::string ULogFileHeader(std::uint8_t version = 1, std::uint64_t startUs = 1000000);
// One message: uint16 size of the payload, the type, the payload.
std::string ULogMessage(char type, std::string_view payload);
// The flag bits message, which follows the header in version 1 logs.
std::string ULogFlagBitsMessage(const std::array<std::uint8_t, 8>& incompatFlags = {},
                                const std::array<std::uint64_t, 3>& appendedOffsets = {});
std::string ULogFormatMessage(std::string_view definition);
std::string ULogSubscriptionMessage(std::uint8_t multiId, std::uint16_t msgId,
                                    std::string_view name);
std::string ULogDataMessage(std::uint16_t msgId, std::string_view payload);

// The camera_capture row of an event (the definition of kULogCameraCaptureFormat,
// or with report): timestamp and timestamp_utc in microseconds; roll and pitch from
// the ULog extra columns of the event, ground distance -1 and result 1 where
// the event has none.
std::string ULogCameraCapturePayload(const CameraEvent& event, std::uint64_t bootUs,
                                     std::uint64_t utcUs, bool reportField = false,
                                     bool omitTrailingPadding = false);

// The attitude quaternion (w, x, y, z) of roll, pitch and heading in degrees.
std::array<float, 4> ULogQuaternionOf(double rollDegrees, double pitchDegrees,
                                      double headingDegrees);

// The whole log of the events, handed to sink piece by piece (a large log is
// never held whole).
void WriteULog(const std::vector<CameraEvent>& events, const ULogWriteOptions& options,
               const std::function<void(std::string_view)>& sink);
std::string ULogBytes(const std::vector<CameraEvent>& events, const ULogWriteOptions& options = {});
