#pragma once

#include "CameraEvents.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// What ArduPilot's DataFlash log (binary or text) says through its FMT records,
// and how its CAM, TRIG and GPS rows become camera events. Both forms of the
// log share this; they differ only in how a row's values are read.

// The columns the camera events need, whatever a firmware version calls them.
enum class DataFlashColumn : std::uint8_t {
    TimeUS,   // microseconds since boot
    Instance, // I: camera or GPS instance
    Img,      // the camera's trigger counter
    WeekMs,   // GPSTime (CAM) or GMS (GPS): milliseconds into the GPS week
    Week,     // GPSWeek (CAM), GWk or Week (GPS)
    TimeMS,   // older GPS: milliseconds into the week beside Week
    Status,   // GPS fix status
    Lat,
    Lng,
    Alt,    // the autopilot's altitude above mean sea level
    RelAlt, // above home
    GPSAlt, // the receiver's altitude
    Roll,
    Pitch,
    Yaw,
};
constexpr int kDataFlashColumnCount = static_cast<int>(DataFlashColumn::Yaw) + 1;

// The record types read, known by their names since type ids vary.
// Unreadable: a type whose FMT cannot be trusted, not even for its length.
enum class DataFlashRole : std::uint8_t { None, Format, Camera, Trigger, Gps, Unreadable };

// The FMT record's own type id and length, fixed in every log.
constexpr std::uint8_t kDataFlashFormatType = 128;
constexpr int kDataFlashFormatLength = 89;
constexpr int kDataFlashHeaderSize = 3; // A3 95 and the type id
constexpr unsigned char kDataFlashSync1 = 0xA3;
constexpr unsigned char kDataFlashSync2 = 0x95;

// Bytes a format character stands for in a binary record; 0 for one unknown.
int DataFlashFieldSize(char format);

// Where each needed column of a record type stands: its byte offset in a
// binary record (header included) and its field number in a text line (the
// name being field 0).
struct DataFlashRowLayout {
    struct Slot {
        std::uint8_t offset = 0;
        std::uint8_t field = 0;
        char format = 0; // 0: the type has no such column
    };
    std::array<Slot, kDataFlashColumnCount> columnSlots{};
    int fieldCount = 0; // columns the type declares

    const Slot& operator[](DataFlashColumn column) const {
        return columnSlots[static_cast<size_t>(column)];
    }
    bool Has(DataFlashColumn column) const { return (*this)[column].format != 0; }
};

// One type as its FMT defines it.
struct DataFlashType {
    DataFlashRole role = DataFlashRole::None;
    // Bytes of a record, header included, as the FMT declares it; 0 when no
    // record of the type can be told apart.
    int length = 0;
    // False when the format cannot be read (an unknown character, a length that
    // is not the fields' sum, names not one per field): its records are passed
    // over.
    bool readable = false;
    DataFlashRowLayout layout;
};

// CAM, TRIG and GPS; None for any other name.
DataFlashRole DataFlashRoleOfName(std::string_view name);

// The type an FMT record defines. name, format and columns as they stand
// (NULs and blanks at the end allowed); declaredLength the FMT's Length.
DataFlashType DataFlashTypeOf(std::string_view name, std::string_view format,
                              std::string_view columns, int declaredLength);

// The values of one row, NaN where the column holds no number.
struct DataFlashRow {
    std::array<double, kDataFlashColumnCount> values;
    std::uint32_t present = 0; // a bit per column the type has

    double operator[](DataFlashColumn column) const { return values[static_cast<size_t>(column)]; }
    bool Has(DataFlashColumn column) const {
        return (present >> static_cast<unsigned>(column)) & 1u;
    }
};

// A row of a type's columns, every value still NaN.
DataFlashRow DataFlashEmptyRow(const DataFlashRowLayout& layout);

// The extra columns of a DataFlash trigger table, in this order.
enum DataFlashExtra { kDataFlashRoll, kDataFlashPitch, kDataFlashAltAmsl, kDataFlashExtraCount };
extern const std::array<const char*, kDataFlashExtraCount> kDataFlashExtraNames;

// Turns the rows of a log, in the log's order, into its camera events: CAM rows,
// else TRIG rows; times from the GPS clock where the log has one, else from
// the rows' own GPS time.
class DataFlashEventBuilder {
public:
    DataFlashEventBuilder();

    void AddCameraRow(const DataFlashRow& row, bool trigger);
    void AddGpsRow(const DataFlashRow& row);
    // A CAM, TRIG or GPS format that cannot be read.
    void AddUnreadableFormat() { ++unreadableFormats_; }
    // A row that lacks fields its format declares.
    void AddUnreadableRow(bool trigger);
    void AddDamagedBytes(std::uint64_t count) { damagedBytes_ += count; }

    FlightLogEvents Finish();

private:
    // The events of CAM rows or of TRIG rows, and what was left out of them.
    struct Stream {
        struct Pending {
            size_t index;
            double timeUs;
        };
        std::vector<CameraEvent> events;
        // Events whose time waits for the first GPS clock.
        std::vector<Pending> pending;
        std::array<std::int64_t, 256> placeOfInstance{};
        std::int64_t rows = 0;
        std::int64_t beforeFix = 0;
        std::int64_t unreadable = 0;
        std::int64_t overLimit = 0;
    };

    // The stream a row goes to; none for TRIG rows once CAM rows came.
    Stream* StreamOfRow(bool trigger);
    void AddEvent(Stream& stream, const DataFlashRow& row, int instance, std::int64_t counter);
    std::optional<std::int64_t> OwnGpsTime(const DataFlashRow& row) const;
    std::optional<std::int64_t> ClockTime(double timeUs) const;
    void ResolvePending(Stream& stream);
    static void DropUntimed(Stream& stream);

    Stream cam_;
    Stream trig_;
    // UTC milliseconds at boot (TimeUS 0) by the latest GPS fix.
    std::optional<double> bootUtcMs_;
    // The latest fix's week and time into it, for rows that carry no week.
    double fixWeek_ = 0;
    double fixWeekMs_ = 0;
    std::int64_t unreadableFormats_ = 0;
    std::uint64_t damagedBytes_ = 0;
};

// The note keys of a DataFlash log, as the report shows them.
namespace DataFlashNote {
constexpr const char* kTrigInsteadOfCam =
    "No CAM events: using TRIG, the times the trigger was sent";
constexpr const char* kBeforeFix = "Camera events before the GPS fix skipped:";
constexpr const char* kUnreadableRows = "Camera rows without a readable time or counter skipped:";
constexpr const char* kOverLimit = kTooManyEventsNote;
constexpr const char* kUnreadableFormats =
    "Formats of CAM, TRIG or GPS records that cannot be read:";
constexpr const char* kDamagedBytes = "Damaged bytes skipped:";
} // namespace DataFlashNote
