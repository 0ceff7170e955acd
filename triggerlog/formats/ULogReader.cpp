#include "ULogReader.h"

#include "FlightLogReaders.h"
#include "ULogFormats.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr unsigned char kMagic[] = {0x55, 0x4C, 0x6F, 0x67, 0x01, 0x12, 0x35};
constexpr size_t kFileHeaderSize = 16;
constexpr size_t kMessageHeaderSize = 3;
// A data message: the header and msg_id.
constexpr size_t kDataHeaderSize = kMessageHeaderSize + 2;
// The bytes that tell a data row's size and topic, and their mask in a load of eight.
constexpr size_t kKindBytes = kDataHeaderSize;
constexpr std::uint64_t kKindMask = (std::uint64_t{1} << (8 * kKindBytes)) - 1;
constexpr std::uint64_t kBytesBetweenStopChecks = 4 << 20;

// Flag bits: compat_flags[8], incompat_flags[8], appended_offsets[3].
constexpr size_t kIncompatFlagsAt = 8;
constexpr size_t kAppendedOffsetsAt = 16;
constexpr int kAppendedOffsets = 3;
constexpr size_t kFlagBitsSize = kAppendedOffsetsAt + 8 * kAppendedOffsets;
// The one incompatible feature known: data appended after the log was closed,
// beginning at the offsets given.
constexpr std::uint8_t kAppendedDataFlag = 0x01;

constexpr std::int64_t kEarliestUtcUs = 946684800LL * 1000000; // 2000-01-01: clock not set before
constexpr std::int64_t kLatestUtcUs = 7258118400LL * 1000000;  // 2200-01-01: noise after
// Microseconds since boot beyond some 146 years are noise, and keep sums in range.
constexpr std::int64_t kLatestBootUs = std::int64_t{1} << 62;
// Marks an event whose time is still to come from the GPS clock, or never will.
constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

enum class Topic : std::uint8_t { None, Camera, VehicleGps, SensorGps };
constexpr int kMsgIds = 65536 + 1;
// Where a data message too short to name its topic is looked up: never subscribed.
constexpr int kNoMsgId = 65536;
constexpr int kGpsTopics = 2;

std::uint16_t LoadU16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// One load: the walk compares one word per message. The file is little-endian,
// as the hosts the readers are built for.
std::uint64_t LoadU64(const unsigned char* bytes) {
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

bool IsUtcUs(std::int64_t us) {
    return us >= kEarliestUtcUs && us < kLatestUtcUs;
}
bool IsBootUs(std::int64_t us) {
    return us >= 0 && us <= kLatestBootUs;
}

std::int64_t MillisecondsOf(std::int64_t us) {
    return us / 1000;
}

double Finite(double value) {
    return std::isfinite(value) ? value : kNoValue;
}

double FloatValue(double value) {
    return FloatAsDecimal(static_cast<float>(value));
}

// Angles from float quaternions carry noise in the sixth decimal.
double RoundedDegrees(double degrees) {
    return std::round(degrees * 1000.0) / 1000.0;
}

struct CameraLayout {
    ULogField timestamp, timestampUtc, seq, lat, lon, alt, groundDistance, q, result;
    // Bytes of payload the fields read need; a shorter row cannot be read.
    std::uint64_t needed = 0;
    bool readable = false;
};

struct GpsLayout {
    ULogField timestamp, timeUtc;
    std::uint64_t needed = 0;
    bool readable = false;
};

// A number field of the format, or Absent.
ULogField NumberField(const ULogFormats& formats, std::string_view format, std::string_view name) {
    const ULogField field = formats.FieldOf(format, name);
    return field.IsNumber() && field.count >= 1 ? field : ULogField{};
}

std::uint64_t NeededBytes(std::initializer_list<const ULogField*> fields) {
    std::uint64_t needed = 0;
    for (const ULogField* field : fields)
        if (field->Present())
            needed = std::max(needed, field->End());
    return needed;
}

CameraLayout CameraLayoutOf(const ULogFormats& formats) {
    constexpr std::string_view kFormat = "camera_capture";
    CameraLayout layout;
    layout.timestamp = NumberField(formats, kFormat, "timestamp");
    layout.timestampUtc = NumberField(formats, kFormat, "timestamp_utc");
    layout.seq = NumberField(formats, kFormat, "seq");
    layout.lat = NumberField(formats, kFormat, "lat");
    layout.lon = NumberField(formats, kFormat, "lon");
    layout.alt = NumberField(formats, kFormat, "alt");
    layout.groundDistance = NumberField(formats, kFormat, "ground_distance");
    layout.q = NumberField(formats, kFormat, "q");
    if (layout.q.count < 4)
        layout.q = {};
    layout.result = NumberField(formats, kFormat, "result");
    layout.needed =
        NeededBytes({&layout.timestamp, &layout.timestampUtc, &layout.seq, &layout.lat, &layout.lon,
                     &layout.alt, &layout.groundDistance, &layout.q, &layout.result});
    layout.readable =
        layout.seq.Present() && (layout.timestamp.Present() || layout.timestampUtc.Present());
    return layout;
}

GpsLayout GpsLayoutOf(const ULogFormats& formats, std::string_view format) {
    GpsLayout layout;
    layout.timestamp = NumberField(formats, format, "timestamp");
    layout.timeUtc = NumberField(formats, format, "time_utc_usec");
    layout.needed = NeededBytes({&layout.timestamp, &layout.timeUtc});
    layout.readable = layout.timestamp.Present() && layout.timeUtc.Present();
    return layout;
}

class ULogReader {
public:
    ULogReader(ByteInput& input, const StopCheck& stop)
        : input_(input), stop_(stop), topics_(kMsgIds, Topic::None), multiIds_(kMsgIds, 0) {}

    FlightLogEvents Read() {
        if (ReadFileHeader()) {
            ReadMessages();
            TimeEventsStillWaiting();
        }
        if (!log_.problem.empty())
            return std::move(log_);
        log_.extraNames.assign(std::begin(kULogExtraNames), std::end(kULogExtraNames));
        AddNotes();
        return std::move(log_);
    }

private:
    bool ReadFileHeader() {
        if (input_.Fill(kFileHeaderSize) < kFileHeaderSize ||
            std::memcmp(input_.Cursor(), kMagic, sizeof kMagic) != 0) {
            log_.problem = "The file does not begin with the ULog header.";
            return false;
        }
        input_.Advance(kFileHeaderSize);
        return ReadFlagBits();
    }

    // The flag bits message counts only where the format puts it, first after
    // the header; the message loop passes it by as any other.
    bool ReadFlagBits() {
        if (input_.Fill(kMessageHeaderSize) < kMessageHeaderSize || input_.Cursor()[2] != 'B')
            return true;
        const size_t size = std::min<size_t>(LoadU16(input_.Cursor()), kFlagBitsSize);
        if (input_.Fill(kMessageHeaderSize + size) < kMessageHeaderSize + size)
            return true; // cut off: the loop ends there too
        return OnFlagBits(input_.Cursor() + kMessageHeaderSize, size);
    }

    // Walks the messages by their sizes; only data rows of the topics that give
    // events or their times are looked into.
    void ReadMessages() {
        for (;;) {
            StopNowAndThen();
            const size_t visible = input_.Fill(kMessageHeaderSize);
            if (visible < kMessageHeaderSize)
                return;
            const size_t total = kMessageHeaderSize + LoadU16(input_.Cursor());
            if (input_.Offset() + total > nextAppendedOffset_) {
                if (!SkipToAppendedData())
                    return;
                continue;
            }
            if (visible < total && input_.Fill(total) < total) {
                // Larger than the window: nothing this reader needs is.
                if (input_.Visible() < input_.Window() || !Skip(total))
                    return; // cut off at the end
                continue;
            }
            ReadMessagesInView();
        }
    }

    void StopNowAndThen() {
        if (input_.Offset() < nextStopCheck_)
            return;
        nextStopCheck_ = input_.Offset() + kBytesBetweenStopChecks;
        if (stop_ && stop_())
            throw TriggerLogStopped();
    }

    // Reads the whole messages in view (at least one), up to where appended data
    // begins. The cursor moves once for all.
    void ReadMessagesInView() {
        const unsigned char* const first = input_.Cursor();
        size_t length = input_.Visible();
        if (nextAppendedOffset_ != kNoOffset)
            length = static_cast<size_t>(
                std::min<std::uint64_t>(length, nextAppendedOffset_ - input_.Offset()));
        const unsigned char* const end = first + length;
        const unsigned char* message = first;
        while (end - message >= static_cast<std::ptrdiff_t>(kMessageHeaderSize)) {
            const size_t total = kMessageHeaderSize + LoadU16(message);
            if (static_cast<size_t>(end - message) < total)
                break;
            const bool looked = ReadMessage(message, total);
            message += total;
            // Logs hold long runs of messages of one size, mostly rows of one
            // topic. Within a run the next message's place is known before its
            // header has loaded, so the walk does not wait on each load in turn;
            // rows of a topic not looked into are passed by their first five
            // bytes (size, kind, msg_id), which repeat.
            if (looked || total < kKindBytes)
                message = ReadRunOfSize(message, end, total);
            else
                message = PassRunOfKind(message, end, total);
        }
        input_.Advance(static_cast<size_t>(message - first));
    }

    const unsigned char* ReadRunOfSize(const unsigned char* message, const unsigned char* end,
                                       size_t total) {
        while (static_cast<size_t>(end - message) >= total &&
               kMessageHeaderSize + LoadU16(message) == total) {
            ReadMessage(message, total);
            message += total;
        }
        return message;
    }

    static const unsigned char* PassRunOfKind(const unsigned char* message,
                                              const unsigned char* end, size_t total) {
        // The row just read may end the view: its own five bytes only.
        std::uint64_t kind = 0;
        for (size_t i = kKindBytes; i-- > 0;)
            kind = kind << 8 | (message - total)[i];
        const size_t visible = std::max(total, sizeof(std::uint64_t));
        // Four at a time where four are in view: their loads do not wait on
        // each other, and the loop's own steps count once.
        while (static_cast<size_t>(end - message) >= 3 * total + visible &&
               FourOfKind(message, total, kind))
            message += 4 * total;
        while (static_cast<size_t>(end - message) >= visible && IsOfKind(message, kind))
            message += total;
        return message;
    }

    // Zero where the message is of the kind.
    static std::uint64_t KindDifference(const unsigned char* message, std::uint64_t kind) {
        return (LoadU64(message) & kKindMask) ^ kind;
    }
    static bool IsOfKind(const unsigned char* message, std::uint64_t kind) {
        return KindDifference(message, kind) == 0;
    }
    // One test of all four: no branch each.
    static bool FourOfKind(const unsigned char* message, size_t total, std::uint64_t kind) {
        return (KindDifference(message, kind) | KindDifference(message + total, kind) |
                KindDifference(message + 2 * total, kind) |
                KindDifference(message + 3 * total, kind)) == 0;
    }

    // False for a data row of a topic not looked into.
    bool ReadMessage(const unsigned char* message, size_t total) {
        const unsigned char* const payload = message + kMessageHeaderSize;
        if (message[2] != 'D') {
            OnOtherMessage(message[2], payload, total - kMessageHeaderSize);
            return true;
        }
        const int msgId = total >= kDataHeaderSize ? LoadU16(payload) : kNoMsgId;
        const Topic topic = topics_[static_cast<size_t>(msgId)];
        if (topic == Topic::None)
            return false;
        OnData(topic, msgId, payload + 2, total - kDataHeaderSize);
        return true;
    }

    bool Skip(std::uint64_t bytes) {
        while (bytes > 0) {
            const size_t visible = input_.Fill(1);
            if (visible == 0)
                return false;
            const size_t step = static_cast<size_t>(std::min<std::uint64_t>(visible, bytes));
            input_.Advance(step);
            bytes -= step;
        }
        return true;
    }

    // The log before appended data may end inside a message: what is left of it
    // is passed, and reading goes on where the appended data begins.
    bool SkipToAppendedData() {
        const std::uint64_t target = nextAppendedOffset_;
        appendedOffsets_.erase(appendedOffsets_.begin());
        nextAppendedOffset_ = appendedOffsets_.empty() ? kNoOffset : appendedOffsets_.front();
        return target <= input_.Offset() || Skip(target - input_.Offset());
    }

    void OnData(Topic topic, int msgId, const unsigned char* row, size_t size) {
        if (topic == Topic::Camera)
            OnCameraRow(multiIds_[static_cast<size_t>(msgId)], row, size);
        else
            OnGpsRow(topic, msgId, row, size);
    }

    void OnOtherMessage(unsigned char type, const unsigned char* payload, size_t size) {
        switch (type) {
        case 'F':
            formats_.Add(std::string_view(reinterpret_cast<const char*>(payload), size));
            break;
        case 'A':
            OnSubscription(payload, size);
            break;
        case 'R':
            if (size >= 2)
                topics_[LoadU16(payload)] = Topic::None;
            break;
        default: // flag bits, information, parameters, text, sync, dropouts, what is newer
            break;
        }
    }

    bool OnFlagBits(const unsigned char* payload, size_t size) {
        for (size_t i = kIncompatFlagsAt; i < std::min(size, kIncompatFlagsAt + 8); ++i) {
            const std::uint8_t known = i == kIncompatFlagsAt ? kAppendedDataFlag : 0;
            if ((payload[i] & ~known) != 0) {
                log_.problem = "The ULog file uses features this version cannot read.";
                return false;
            }
        }
        if (size > kIncompatFlagsAt && (payload[kIncompatFlagsAt] & kAppendedDataFlag) != 0)
            NoteAppendedOffsets(payload, size);
        return true;
    }

    void NoteAppendedOffsets(const unsigned char* payload, size_t size) {
        for (int i = 0; i < kAppendedOffsets; ++i) {
            const size_t at = kAppendedOffsetsAt + 8 * static_cast<size_t>(i);
            if (at + 8 <= size && LoadU64(payload + at) != 0)
                appendedOffsets_.push_back(LoadU64(payload + at));
        }
        std::sort(appendedOffsets_.begin(), appendedOffsets_.end());
        if (!appendedOffsets_.empty())
            nextAppendedOffset_ = appendedOffsets_.front();
    }

    void OnSubscription(const unsigned char* payload, size_t size) {
        if (size < 3)
            return;
        const std::uint16_t msgId = LoadU16(payload + 1);
        const std::string_view name(reinterpret_cast<const char*>(payload + 3), size - 3);
        multiIds_[msgId] = payload[0];
        topics_[msgId] = name == "camera_capture"         ? Topic::Camera
                         : name == "vehicle_gps_position" ? Topic::VehicleGps
                         : name == "sensor_gps"           ? Topic::SensorGps
                                                          : Topic::None;
    }

    // Worked out at the topic's first row, when the definitions are complete.
    const CameraLayout& Camera() {
        if (!cameraLayoutKnown_) {
            camera_ = CameraLayoutOf(formats_);
            cameraLayoutKnown_ = true;
        }
        return camera_;
    }

    const GpsLayout& Gps(Topic topic) {
        const int index = topic == Topic::VehicleGps ? 0 : 1;
        if (!gpsLayoutKnown_[index]) {
            gps_[index] = GpsLayoutOf(formats_, index == 0 ? "vehicle_gps_position" : "sensor_gps");
            gpsLayoutKnown_[index] = true;
        }
        return gps_[index];
    }

    void OnCameraRow(int instance, const unsigned char* row, size_t size) {
        const CameraLayout& layout = Camera();
        if (!layout.readable)
            return;
        if (size < layout.needed) {
            ++cutShort_;
            return;
        }
        const std::int64_t seq = ULogInteger(row, layout.seq);
        if (seq < std::numeric_limits<std::int32_t>::min() ||
            seq > std::numeric_limits<std::int32_t>::max()) {
            ++counterOutOfRange_;
            return;
        }
        if (log_.events.size() >= kMostCameraEvents) {
            ++beyondMost_;
            return;
        }
        CameraEvent event = EventOf(layout, row);
        event.instance = instance;
        event.counter = seq;
        const std::int64_t utcUs =
            layout.timestampUtc.Present() ? ULogInteger(row, layout.timestampUtc) : 0;
        const std::int64_t bootUs =
            layout.timestamp.Present() ? ULogInteger(row, layout.timestamp) : -1;
        if (IsUtcUs(utcUs)) {
            event.utcMs = MillisecondsOf(utcUs);
        } else if (!gpsBaseUs_ && IsBootUs(bootUs)) {
            event.utcMs = kNoTime;
            waiting_.push_back({log_.events.size(), bootUs});
        } else if ((event.utcMs = TimeFromGps(bootUs)) == kNoTime) {
            return;
        }
        log_.events.push_back(event);
    }

    static CameraEvent EventOf(const CameraLayout& layout, const unsigned char* row) {
        CameraEvent event;
        if (layout.lat.Present())
            event.latitude = Finite(ULogNumber(row, layout.lat));
        if (layout.lon.Present())
            event.longitude = Finite(ULogNumber(row, layout.lon));
        if (layout.alt.Present())
            event.gpsAltitude = FloatValue(ULogNumber(row, layout.alt));
        if (layout.groundDistance.Present()) {
            const double distance = FloatValue(ULogNumber(row, layout.groundDistance));
            event.extras[kULogGroundDistance] = distance == -1 ? kNoValue : distance;
        }
        if (layout.result.Present())
            event.extras[kULogResult] = Finite(ULogNumber(row, layout.result));
        if (layout.q.Present()) {
            const ULogAttitude attitude =
                ULogAttitudeOf(ULogNumber(row, layout.q, 0), ULogNumber(row, layout.q, 1),
                               ULogNumber(row, layout.q, 2), ULogNumber(row, layout.q, 3));
            event.extras[kULogRoll] = attitude.roll;
            event.extras[kULogPitch] = attitude.pitch;
            event.compass = attitude.heading;
        }
        return event;
    }

    // UTC milliseconds of a time since boot on the GPS clock; kNoTime, counted,
    // when it names no UTC time.
    std::int64_t TimeFromGps(std::int64_t bootUs) {
        const std::int64_t utcUs = gpsBaseUs_ && IsBootUs(bootUs) ? bootUs + *gpsBaseUs_ : 0;
        if (!IsUtcUs(utcUs)) {
            ++withoutUtc_;
            return kNoTime;
        }
        ++timedByGps_;
        return MillisecondsOf(utcUs);
    }

    void OnGpsRow(Topic topic, int msgId, const unsigned char* row, size_t size) {
        // One receiver's clock throughout, so that times do not jump between two.
        if (gpsMsgId_ >= 0 && gpsMsgId_ != msgId)
            return;
        const GpsLayout& layout = Gps(topic);
        if (!layout.readable || size < layout.needed)
            return;
        const std::int64_t utcUs = ULogInteger(row, layout.timeUtc);
        const std::int64_t bootUs = ULogInteger(row, layout.timestamp);
        if (!IsUtcUs(utcUs) || !IsBootUs(bootUs))
            return;
        gpsMsgId_ = msgId;
        const bool first = !gpsBaseUs_;
        gpsBaseUs_ = utcUs - bootUs;
        if (first)
            TimeEventsWaiting();
    }

    // Events before the first GPS row take its clock.
    void TimeEventsWaiting() {
        for (const Waiting& waiting : waiting_)
            log_.events[waiting.event].utcMs = TimeFromGps(waiting.bootUs);
        waiting_.clear();
        waiting_.shrink_to_fit();
    }

    // At the end, events that never got a time are no events.
    void TimeEventsStillWaiting() {
        withoutUtc_ += static_cast<std::int64_t>(waiting_.size());
        waiting_.clear();
        std::erase_if(log_.events, [](const CameraEvent& event) { return event.utcMs == kNoTime; });
    }

    void AddNotes() {
        // Known only once a camera row came.
        if (cameraLayoutKnown_ && !camera_.readable)
            log_.notes.push_back({"The camera_capture format cannot be read."});
        const LogNote counted[] = {
            {"Camera event times taken from the GPS clock:", timedByGps_},
            {"Camera events without a UTC time skipped:", withoutUtc_},
            {"Camera events cut short skipped:", cutShort_},
            {"Camera events with a counter out of range skipped:", counterOutOfRange_},
            {kTooManyEventsNote, beyondMost_},
        };
        for (const LogNote& note : counted)
            if (note.count > 0)
                log_.notes.push_back(note);
    }

    static constexpr std::uint64_t kNoOffset = ~std::uint64_t{0};

    struct Waiting {
        size_t event;
        std::int64_t bootUs;
    };

    ByteInput& input_;
    const StopCheck& stop_;
    FlightLogEvents log_;
    ULogFormats formats_;
    // By msg_id: what its data rows are to this reader, and the topic's instance.
    std::vector<Topic> topics_;
    std::vector<std::uint8_t> multiIds_;
    std::vector<std::uint64_t> appendedOffsets_;
    std::uint64_t nextAppendedOffset_ = kNoOffset;
    std::uint64_t nextStopCheck_ = kBytesBetweenStopChecks;

    bool cameraLayoutKnown_ = false;
    CameraLayout camera_;
    bool gpsLayoutKnown_[kGpsTopics] = {false, false};
    GpsLayout gps_[kGpsTopics];
    int gpsMsgId_ = -1;
    std::optional<std::int64_t> gpsBaseUs_;
    std::vector<Waiting> waiting_;

    std::int64_t timedByGps_ = 0;
    std::int64_t withoutUtc_ = 0;
    std::int64_t cutShort_ = 0;
    std::int64_t counterOutOfRange_ = 0;
    std::int64_t beyondMost_ = 0;
};

} // namespace

ULogAttitude ULogAttitudeOf(double w, double x, double y, double z) {
    const double norm = std::sqrt(w * w + x * x + y * y + z * z);
    if (!std::isfinite(norm) || norm < 1e-6)
        return {kNoValue, kNoValue, kNoValue};
    w /= norm, x /= norm, y /= norm, z /= norm;
    const double roll = std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y));
    const double pitch = std::asin(std::clamp(2 * (w * y - z * x), -1.0, 1.0));
    const double yaw = std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z));
    // Rounded after the turn into [0, 360), so that it is the decimal it shows.
    double heading = yaw * kDegreesPerRadian;
    if (heading < 0)
        heading += 360;
    heading = RoundedDegrees(heading);
    if (heading >= 360)
        heading -= 360;
    return {RoundedDegrees(roll * kDegreesPerRadian), RoundedDegrees(pitch * kDegreesPerRadian),
            heading};
}

FlightLogEvents ReadULog(ByteInput& input, const StopCheck& stop) {
    return ULogReader(input, stop).Read();
}
