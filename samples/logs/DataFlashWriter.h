#pragma once

#include "CameraEvents.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Writes ArduPilot DataFlash logs, binary (".bin") or text (".log"), record by
// record as the firmware lays them out: for sample flights, tests, fuzzing
// seeds and benchmarks.

// Takes the log's bytes piece by piece.
using DataFlashSink = std::function<void(std::string_view)>;

enum class DataFlashForm { Binary, Text };

// Records of any type, each type declared by its FMT first. Values are given
// in the units the log means (degrees, metres) and scaled here as the format
// characters say.
class DataFlashLogWriter {
public:
    DataFlashLogWriter(DataFlashForm form, DataFlashSink sink);
    ~DataFlashLogWriter();
    DataFlashLogWriter(const DataFlashLogWriter&) = delete;
    DataFlashLogWriter& operator=(const DataFlashLogWriter&) = delete;

    // The FMT record of a type. length: the Length the FMT declares; -1 for
    // the right one (3 + the fields' sizes).
    void Define(std::uint8_t type, std::string_view name, std::string_view format,
                std::string_view columns, int length = -1);
    // One record of a defined type; text and array fields are left empty, and
    // so are fields beyond the values given.
    void Write(std::uint8_t type, std::span<const double> values);
    void Write(std::uint8_t type, std::initializer_list<double> values) {
        Write(type, std::span<const double>(values.begin(), values.size()));
    }
    // Bytes as they are: junk, damage, padding.
    void Raw(std::string_view bytes);
    // Hands what is buffered to the sink (also done on destruction).
    void Flush();

private:
    struct Type {
        std::string name;
        std::string format;
    };
    void WriteBinary(std::uint8_t type, const Type& declared, std::span<const double> values);
    void WriteText(const Type& declared, std::span<const double> values);
    void FlushWhenFull();

    DataFlashForm form_;
    DataFlashSink sink_;
    std::string buffer_;
    std::array<Type, 256> types_;
};

// The layouts of CAM and TRIG through the firmware's history.
enum class DataFlashEra {
    Copter30,      // ILLeccC: GPSTime,Lat,Lng,Alt,Roll,Pitch,Yaw
    Copter31,      // IHLLeccC: + GPSWeek
    Copter32,      // IHLLeeccC: + RelAlt
    Copter33,      // QIHLLeeccC: + TimeUS
    Since2016,     // QIHLLeeeccC: + GPSAlt
    Since44,       // QBHIHLLeeeccC: + I, Img; R,P,Y
    FloatAttitude, // QBHIHLLeeefff: R,P,Y as float degrees
};
constexpr std::array<DataFlashEra, 7> kDataFlashEras{
    DataFlashEra::Copter30,     DataFlashEra::Copter31,  DataFlashEra::Copter32,
    DataFlashEra::Copter33,     DataFlashEra::Since2016, DataFlashEra::Since44,
    DataFlashEra::FloatAttitude};
const char* DataFlashEraName(DataFlashEra era);
// Whether the era's CAM rows carry TimeUS, so that the GPS clock can time them.
bool DataFlashEraHasBootTime(DataFlashEra era);
// Whether the era's CAM rows carry I and Img.
bool DataFlashEraHasImg(DataFlashEra era);

struct DataFlashWriteOptions {
    DataFlashEra era = DataFlashEra::Since44;
    // GPS records at 5 Hz from a while before the first event (a few without a
    // fix first). With them, CAM rows that carry TimeUS give GPSTime as the
    // last fix's, as the firmware does, and the events' times come from the GPS
    // clock; Copter30 needs them for the week. Without them GPSTime is exact.
    bool gpsRecords = true;
    // TRIG rows instead of CAM rows (a feedback pin that never fired).
    bool trigRowsOnly = false;
    // CAM rows before the GPS fix (GPSTime, GPSWeek, position 0), Img 1, 2, ...
    int eventsBeforeFix = 0;
    // Records of another type (IMU, 54 bytes) before each event, spread over the
    // time since the last.
    std::int64_t filler = 0;
};

// The events (in time order) as a log: Img = counter and I = instance where the
// era has them; Alt from extras[kDataFlashAltAmsl] where set, else the GPS
// altitude; GPSAlt the GPS altitude, RelAlt the baro altitude, Roll/Pitch from
// the extras, Yaw the compass.
void WriteDataFlashLog(const std::vector<CameraEvent>& events, const DataFlashWriteOptions& options,
                       DataFlashForm form, const DataFlashSink& sink);
std::string DataFlashBinaryBytes(const std::vector<CameraEvent>& events,
                                 const DataFlashWriteOptions& options = {});
std::string DataFlashTextBytes(const std::vector<CameraEvent>& events,
                               const DataFlashWriteOptions& options = {});
