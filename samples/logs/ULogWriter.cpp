/*
 * Serialises camera events as a ULog file, with each message framed by its size and type and
 * gathered into large pieces for a sink. The order is fixed: file header, flag bits, info, formats
 * and a parameter, then subscriptions, and after those the data rows that refer to the subscribed
 * ids. Camera ids are positions in the sorted list of instances, while GPS and filler rows have
 * ids of their own. Each event brings its filler rows, an optional GPS row and its camera row,
 * timed on a boot clock that starts a minute before the earliest event.
 */
#include "ULogWriter.h"

#include "ULogReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

constexpr unsigned char kMagic[] = {0x55, 0x4C, 0x6F, 0x67, 0x01, 0x12, 0x35};
constexpr std::uint8_t kSyncMagic[] = {0x2F, 0x73, 0x13, 0x20, 0x25, 0x0C, 0xBB, 0x12};
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
// Pieces handed to the sink: large enough that it is called rarely.
constexpr size_t kSinkPiece = 1 << 20;

// Camera ids count up from 0, so this id and the next stay distinct from them for up to 200
// different instances.
constexpr std::uint16_t kGpsMsgId = 200;
constexpr std::uint16_t kFillerMsgId = 201;
constexpr std::int64_t kBootBeforeFirstEventMs = 60000;
// Smaller than the minute between boot and the first event, so subtracting it from a boot time
// cannot wrap below zero.
constexpr std::uint64_t kGpsRowBeforeEventUs = 50000;
// Sub-millisecond part of each camera row's times, as a real clock has one.
constexpr std::uint64_t kMicrosecondsPastTheMillisecond = 250;

// GpsRow writes its values in this order and with these types; a change to one needs the same
// change in the other.
constexpr std::string_view kGpsFormat =
    "vehicle_gps_position:uint64_t timestamp;uint64_t timestamp_sample;uint64_t time_utc_usec;"
    "double latitude_deg;double longitude_deg;double altitude_msl_m;uint32_t device_id;"
    "float eph;float epv;uint8_t fix_type;uint8_t satellites_used;uint8_t[2] _padding0;";
// A sensor topic whose field is another format, defined after it as PX4's
// logger may order them; like PX4's nested messages, that one has a timestamp.
constexpr std::string_view kFillerFormat =
    "sensor_block:uint64_t timestamp;sensor_axis[2] axes;uint32_t device_id;float temperature;"
    "uint8_t samples;uint8_t[3] _padding0;";
constexpr std::string_view kFillerAxisFormat =
    "sensor_axis:uint64_t timestamp;float[3] xyz;float scale;";

// The type of the fallback becomes the type of the result, and so of the value put into the row:
// -1.0f gives a float, 0.0 a double.
template <typename T> T ValueOr(double value, T otherwise) {
    return std::isfinite(value) ? static_cast<T>(value) : otherwise;
}

// The length of the key goes into one byte, so a key can have at most 255 characters. The value
// follows without a length, as the type within the key tells its size.
ULogPayload InfoPayload(std::string_view key, std::string_view value) {
    ULogPayload payload;
    payload.Put(static_cast<std::uint8_t>(key.size())).Text(key).Text(value);
    return payload;
}

std::string GpsRow(std::uint64_t bootUs, std::uint64_t utcUs, const CameraEvent& event) {
    ULogPayload row;
    // The same boot time serves as timestamp and timestamp_sample.
    row.Put(bootUs).Put(bootUs).Put(utcUs);
    row.Put(ValueOr(event.latitude, 0.0)).Put(ValueOr(event.longitude, 0.0));
    row.Put(ValueOr(event.gpsAltitude, 0.0));
    row.Put(std::uint32_t{0x00A1B2C3}).Put(0.8f).Put(1.2f);
    row.Put(std::uint8_t{3}).Put(std::uint8_t{14}).Zeros(2);
    return ULogDataMessage(kGpsMsgId, row.Bytes());
}

// Writes messages into pieces of about kSinkPiece for the sink.
class PieceWriter {
public:
    explicit PieceWriter(const std::function<void(std::string_view)>& sink) : sink_(sink) {
        // The margin lets a full piece take one more message without reallocating: a piece below
        // the limit grows by at most 65,538 bytes, the largest message with its header.
        piece_.reserve(kSinkPiece + (1 << 17));
    }
    // Hands over the last, partly filled piece, so the sink must still be alive here.
    ~PieceWriter() { Flush(); }
    void Append(std::string_view bytes) {
        piece_.append(bytes);
        if (piece_.size() >= kSinkPiece)
            Flush();
    }
    void Flush() {
        // The view passed on is valid only during the call, as the buffer is cleared and used
        // again.
        if (!piece_.empty())
            sink_(piece_);
        piece_.clear();
    }

private:
    const std::function<void(std::string_view)>& sink_;
    std::string piece_;
};

// Sensor rows between two moments; one message is patched, not rebuilt, per row.
class FillerRows {
public:
    // Builds the row once, in the order of kFillerFormat with each nested axis written out as
    // timestamp, three floats and scale. The nested timestamps stay 0; only the outer one changes
    // later.
    FillerRows() {
        ULogPayload row;
        row.Put(std::uint64_t{0});
        for (const auto& axis : {std::array{0.12f, -0.05f, 9.81f, 1.0f},
                                 std::array{0.01f, 0.02f, -0.01f, 1.0f}}) {
            row.Put(std::uint64_t{0});
            for (float value : axis)
                row.Put(value);
        }
        row.Put(std::uint32_t{0x00240011}).Put(31.5f).Put(std::uint8_t{4}).Zeros(3);
        message_ = ULogDataMessage(kFillerMsgId, row.Bytes());
    }
    void Write(PieceWriter& out, int count, std::uint64_t fromUs, std::uint64_t toUs) {
        // Rows are spaced evenly between the two moments: three rows from 0 to 4,000 fall at
        // 1,000, 2,000 and 3,000. When the end is not after the start, the unsigned difference
        // would wrap, so the step is 0 and the rows all get the start time.
        const std::uint64_t step = count > 0 && toUs > fromUs ? (toUs - fromUs) / (count + 1) : 0;
        for (int i = 1; i <= count; ++i) {
            const std::uint64_t bootUs = fromUs + step * static_cast<std::uint64_t>(i);
            // The offset is 2 bytes of size, 1 of type and 2 of message id. memcpy is used because
            // that position is not aligned for a 64-bit write.
            std::memcpy(message_.data() + kTimestampAt, &bootUs, sizeof bootUs);
            out.Append(message_);
        }
    }

private:
    // After the message header and msg_id.
    static constexpr size_t kTimestampAt = 5;
    std::string message_;
};

// The set removes duplicates and sorts; WriteULog needs the order for its binary search.
std::vector<int> InstancesOf(const std::vector<CameraEvent>& events) {
    std::set<int> instances;
    for (const CameraEvent& event : events)
        instances.insert(event.instance);
    return {instances.begin(), instances.end()};
}

void WriteDefinitions(PieceWriter& out, const ULogWriteOptions& options) {
    out.Append(ULogFileHeader(options.version));
    // Flag bits belong directly behind the file header, and are left out of version 0 files.
    if (options.version >= 1)
        out.Append(ULogFlagBitsMessage());
    // The array size in the key must equal the length of the text, 3 here and 7 in the next
    // message, as no terminator is written.
    out.Append(ULogMessage('I', InfoPayload("char[3] sys_name", "PX4").Bytes()));
    out.Append(ULogMessage('I', InfoPayload("char[7] ver_hw", "QDL_V1X").Bytes()));
    // Has to agree with the reportField passed to ULogCameraCapturePayload, or readers would take
    // the last bytes of the row for the wrong fields.
    out.Append(ULogFormatMessage(options.reportField ? kULogCameraCaptureFormatWithReport
                                                     : kULogCameraCaptureFormat));
    out.Append(ULogFormatMessage(kGpsFormat));
    out.Append(ULogFormatMessage(kFillerFormat));
    out.Append(ULogFormatMessage(kFillerAxisFormat));
    // A parameter has the same shape as an info message, so the helper writes the key with no
    // value and the float is added behind it.
    ULogPayload delay = InfoPayload("float CAM_CAP_DELAY", "");
    out.Append(ULogMessage('P', delay.Put(0.0f).Bytes()));
}

} // namespace

// 7 bytes of magic, 1 of version and 8 of start time make a header of 16 bytes.
std::string ULogFileHeader(std::uint8_t version, std::uint64_t startUs) {
    ULogPayload header;
    header.Text(std::string_view(reinterpret_cast<const char*>(kMagic), sizeof kMagic));
    return header.Put(version).Put(startUs).Bytes();
}

std::string ULogMessage(char type, std::string_view payload) {
    ULogPayload message;
    // The size counts the payload only, not the 3 bytes of size and type: a payload of 10 bytes
    // makes a message of 13. It is a 16-bit field, so a payload may not exceed 65,535 bytes.
    message.Put(static_cast<std::uint16_t>(payload.size())).Put(type).Text(payload);
    return message.Bytes();
}

std::string ULogFlagBitsMessage(const std::array<std::uint8_t, 8>& incompatFlags,
                                const std::array<std::uint64_t, 3>& appendedOffsets) {
    ULogPayload flags;
    // The compatible flags are always zero. With 8 incompatible flags and three 8-byte offsets the
    // payload comes to 40 bytes.
    flags.Zeros(8);
    for (std::uint8_t byte : incompatFlags)
        flags.Put(byte);
    for (std::uint64_t offset : appendedOffsets)
        flags.Put(offset);
    return ULogMessage('B', flags.Bytes());
}

std::string ULogFormatMessage(std::string_view definition) {
    return ULogMessage('F', definition);
}

// Ties a message id to a format name; data rows carry the id alone, so this has to come before the
// first of them.
std::string ULogSubscriptionMessage(std::uint8_t multiId, std::uint16_t msgId,
                                    std::string_view name) {
    ULogPayload subscription;
    subscription.Put(multiId).Put(msgId).Text(name);
    return ULogMessage('A', subscription.Bytes());
}

std::string ULogDataMessage(std::uint16_t msgId, std::string_view payload) {
    ULogPayload data;
    // The id is part of the payload, so its 2 bytes count towards the message size.
    data.Put(msgId).Text(payload);
    return ULogMessage('D', data.Bytes());
}

// Combines yaw, pitch and roll, applied in that order, into w, x, y, z. A heading of 90 degrees
// with no roll or pitch gives about 0.7071, 0, 0, 0.7071.
std::array<float, 4> ULogQuaternionOf(double rollDegrees, double pitchDegrees,
                                      double headingDegrees) {
    const double halfRoll = rollDegrees * kRadiansPerDegree / 2;
    const double halfPitch = pitchDegrees * kRadiansPerDegree / 2;
    const double halfYaw = headingDegrees * kRadiansPerDegree / 2;
    const double cr = std::cos(halfRoll), sr = std::sin(halfRoll);
    const double cp = std::cos(halfPitch), sp = std::sin(halfPitch);
    const double cy = std::cos(halfYaw), sy = std::sin(halfYaw);
    return {static_cast<float>(cr * cp * cy + sr * sp * sy),
            static_cast<float>(sr * cp * cy - cr * sp * sy),
            static_cast<float>(cr * sp * cy + sr * cp * sy),
            static_cast<float>(cr * cp * sy - sr * sp * cy)};
}

std::string ULogCameraCapturePayload(const CameraEvent& event, std::uint64_t bootUs,
                                     std::uint64_t utcUs, bool reportField,
                                     bool omitTrailingPadding) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    ULogPayload row;
    // Position goes out as it is, so a missing one stays NaN here, whereas GpsRow writes 0.
    row.Put(bootUs).Put(utcUs).Put(event.latitude).Put(event.longitude);
    row.Put(static_cast<std::uint32_t>(event.counter));
    row.Put(static_cast<float>(event.gpsAltitude));
    row.Put(ValueOr(event.extras[kULogGroundDistance], -1.0f));
    // Without a heading the whole attitude is NaN, even if roll and pitch are known; with one, a
    // missing roll or pitch counts as 0.
    const std::array<float, 4> q =
        std::isfinite(event.compass)
            ? ULogQuaternionOf(ValueOr(event.extras[kULogRoll], 0.0),
                               ValueOr(event.extras[kULogPitch], 0.0), event.compass)
            : std::array<float, 4>{kNaN, kNaN, kNaN, kNaN};
    for (float part : q)
        row.Put(part);
    // The type is spelled out because the plain 1 would make it an int and widen the field from
    // one byte to four.
    row.Put(ValueOr<std::int8_t>(event.extras[kULogResult], 1));
    if (reportField)
        row.Put(std::uint8_t{1});
    if (!omitTrailingPadding)
        row.Zeros(reportField ? 2 : 3);
    return row.Bytes();
}

void WriteULog(const std::vector<CameraEvent>& events, const ULogWriteOptions& options,
               const std::function<void(std::string_view)>& sink) {
    // Its destructor flushes, so the sink has received everything by the time this function
    // returns.
    PieceWriter out(sink);
    WriteDefinitions(out, options);
    const std::vector<int> instances = InstancesOf(events);
    // The message id is the index in the list, while the instance itself goes into the multi id.
    for (size_t i = 0; i < instances.size(); ++i)
        out.Append(ULogSubscriptionMessage(static_cast<std::uint8_t>(instances[i]),
                                           static_cast<std::uint16_t>(i), "camera_capture"));
    if (options.gpsRows)
        out.Append(ULogSubscriptionMessage(0, kGpsMsgId, "vehicle_gps_position"));
    if (options.fillerMessages > 0)
        out.Append(ULogSubscriptionMessage(0, kFillerMsgId, "sensor_block"));
    ULogPayload logged;
    logged.Put('6').Put(std::uint64_t{1000000}).Text("[logger] camera capture on");
    out.Append(ULogMessage('L', logged.Bytes()));
    out.Append(ULogMessage(
        'S', std::string_view(reinterpret_cast<const char*>(kSyncMagic), sizeof kSyncMagic)));

    std::int64_t firstMs = events.empty() ? 0 : events.front().utcMs;
    // Events may come in any order, so the earliest is searched for; every boot time is then at
    // least a minute and cannot be negative.
    for (const CameraEvent& event : events)
        firstMs = std::min(firstMs, event.utcMs);
    const std::int64_t bootUtcMs = firstMs - kBootBeforeFirstEventMs;
    FillerRows filler;
    // Starting from 0 spreads the first event's filler over the minute after boot.
    std::uint64_t lastBootUs = 0;
    for (const CameraEvent& event : events) {
        // The first event comes at 60,000 ms, so 60,000,250 microseconds, and its GPS row at
        // 59,950,250.
        const std::uint64_t sinceBootUs =
            static_cast<std::uint64_t>(event.utcMs - bootUtcMs) * 1000 +
            kMicrosecondsPastTheMillisecond;
        const std::uint64_t utcUs = static_cast<std::uint64_t>(bootUtcMs) * 1000 + sinceBootUs;
        filler.Write(out, options.fillerMessages, lastBootUs, sinceBootUs);
        if (options.gpsRows) {
            const std::uint64_t gpsBootUs = sinceBootUs - kGpsRowBeforeEventUs;
            out.Append(
                GpsRow(gpsBootUs, static_cast<std::uint64_t>(bootUtcMs) * 1000 + gpsBootUs, event));
        }
        const auto msgId = static_cast<std::uint16_t>(
            std::lower_bound(instances.begin(), instances.end(), event.instance) -
            instances.begin());
        out.Append(ULogDataMessage(
            msgId, ULogCameraCapturePayload(event, sinceBootUs, options.utcTimes ? utcUs : 0,
                                            options.reportField, options.omitTrailingPadding)));
        lastBootUs = sinceBootUs;
    }
}

std::string ULogBytes(const std::vector<CameraEvent>& events, const ULogWriteOptions& options) {
    std::string bytes;
    WriteULog(events, options, [&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}
