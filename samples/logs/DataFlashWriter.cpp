/*
 * Turns camera events into the bytes of a DataFlash log, binary or text, gathered in a buffer that
 * goes to a sink in pieces. The lower layer remembers the format string of each declared type and
 * encodes rows by it, so a type has to be declared before its rows. Above it, a flight writer
 * derives the first fix and the boot moment from the first event, then writes definitions, rows
 * before the fix, and for each event the filler, the GPS fixes due by then and the camera row.
 * Rows are filled by column name, which lets the same code serve the layouts of different eras.
 */
#include "DataFlashWriter.h"

#include "DataFlashSchema.h"
#include "GpsTime.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Checked after a record is appended, so a piece can be somewhat larger than this and records are
// not split between pieces.
constexpr size_t kFlushAt = 64 * 1024;
// Upper bound on the columns WriteByNames collects; names past it are dropped. The longest layout
// that goes through it has 15.
constexpr int kMostValues = 64;

// A whole number of the value; 0 for none.
std::int64_t Whole(double value) {
    // NaN would pass through clamp unchanged, and llround has no defined result for it.
    if (!std::isfinite(value))
        return 0;
    // The bounds lie just inside the 64-bit range of about 9.22e18, so llround cannot overflow.
    return std::llround(std::clamp(value, -9.2e18, 9.2e18));
}

// The type of the argument decides how many bytes go out, so callers cast to the exact width
// first. Bytes keep the host's order.
template <typename T> void Append(std::string& out, T value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

// Fixed-width text: "FMT" in 4 bytes gets one zero behind it, while a five-letter name loses its
// last letter.
void AppendPadded(std::string& out, std::string_view text, size_t size) {
    // Cutting first keeps the subtraction two lines down from wrapping below zero.
    text = text.substr(0, size);
    out.append(text);
    out.append(size - text.size(), '\0');
}

// Encodes one field at the width its format character stands for. The narrowing casts keep the low
// bits and do not saturate: 300 written as 'B' is stored as 44.
void AppendBinaryValue(std::string& out, char format, double value) {
    switch (format) {
    case 'b':
        Append(out, static_cast<std::int8_t>(Whole(value)));
        break;
    case 'B':
    case 'M':
        Append(out, static_cast<std::uint8_t>(Whole(value)));
        break;
    case 'h':
        Append(out, static_cast<std::int16_t>(Whole(value)));
        break;
    case 'H':
        Append(out, static_cast<std::uint16_t>(Whole(value)));
        break;
    case 'i':
        Append(out, static_cast<std::int32_t>(Whole(value)));
        break;
    case 'I':
        Append(out, static_cast<std::uint32_t>(Whole(value)));
        break;
    case 'q':
        Append(out, Whole(value));
        break;
    case 'Q':
        Append(out, static_cast<std::uint64_t>(Whole(value)));
        break;
    case 'f':
        Append(out, static_cast<float>(value));
        break;
    case 'd':
        Append(out, value);
        break;
    // The c, C, e and E formats hold hundredths: an HDop of 99.99 is stored as 9999. In the 16-bit
    // 'c' that leaves a range of about -327.68 to 327.67.
    case 'c':
        Append(out, static_cast<std::int16_t>(Whole(value * 100)));
        break;
    case 'C':
        Append(out, static_cast<std::uint16_t>(Whole(value * 100)));
        break;
    case 'e':
        Append(out, static_cast<std::int32_t>(Whole(value * 100)));
        break;
    case 'E':
        Append(out, static_cast<std::uint32_t>(Whole(value * 100)));
        break;
    // Degrees times 1e7: 47.5 becomes 475000000, and even 180 degrees, 1800000000, fits in 32
    // signed bits.
    case 'L':
        Append(out, static_cast<std::int32_t>(Whole(value * 1e7)));
        break;
    // Text and array fields are filled with zeros to their full width. LengthOfFormat uses the
    // same size function, so the record stays as long as its FMT says.
    default:
        out.append(static_cast<size_t>(DataFlashFieldSize(format)), '\0');
        break;
    }
}

// The text form carries the value in its own units, so nothing is multiplied here; the scaled
// formats only fix the number of decimals.
void AppendTextValue(std::string& out, char format, double value) {
    char text[64];
    int length = 0;
    switch (format) {
    case 'f':
    case 'g':
        // Shortest digits that read back to the same float. Narrowing first matters: 0.1 prints as
        // 0.1, not with the further digits a double would need.
        length = static_cast<int>(
            std::to_chars(text, text + sizeof text, static_cast<float>(value)).ptr - text);
        break;
    case 'd':
        length = static_cast<int>(std::to_chars(text, text + sizeof text, value).ptr - text);
        break;
    case 'c':
    case 'C':
    case 'e':
    case 'E':
        // "." whatever the locale, as the firmware writes it.
        length = static_cast<int>(
            std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr - text);
        break;
    case 'L':
        length = static_cast<int>(
            std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 7).ptr - text);
        break;
    // Length stays 0, so the field is empty between its commas but still holds its place in the
    // row.
    case 'n':
    case 'N':
    case 'Z':
    case 'a':
        break;
    default:
        length = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(Whole(value)));
        break;
    }
    // snprintf reports failure as a negative number, which would turn into a huge size when cast.
    out.append(text, static_cast<size_t>(std::max(length, 0)));
}

// Header plus field sizes: "BBnNZ" gives 3 + 1 + 1 + 4 + 16 + 64 = 89, the length of the binary
// record Define writes.
int LengthOfFormat(std::string_view format) {
    int length = kDataFlashHeaderSize;
    for (const char character : format)
        length += DataFlashFieldSize(character);
    return length;
}

} // namespace

DataFlashLogWriter::DataFlashLogWriter(DataFlashForm form, DataFlashSink sink)
    : form_(form), sink_(std::move(sink)) {
    // FMT describes itself, so every log opens with the record that explains the definitions after
    // it.
    Define(kDataFlashFormatType, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
}

// Calls the sink one last time if bytes are left, so whatever the sink refers to has to outlive
// this object.
DataFlashLogWriter::~DataFlashLogWriter() {
    Flush();
}

void DataFlashLogWriter::Define(std::uint8_t type, std::string_view name, std::string_view format,
                                std::string_view columns, int length) {
    // Kept in both forms, since later rows are encoded from it. Defining a type again replaces its
    // layout for the rows that follow.
    types_[type] = {std::string(name), std::string(format)};
    // A length given by the caller goes into the FMT as it is, even if it disagrees with the
    // format; the rows still follow the format.
    if (length < 0)
        length = LengthOfFormat(format);
    if (form_ == DataFlashForm::Binary) {
        buffer_ += static_cast<char>(kDataFlashSync1);
        buffer_ += static_cast<char>(kDataFlashSync2);
        buffer_ += static_cast<char>(kDataFlashFormatType);
        buffer_ += static_cast<char>(type);
        // The record has one byte for the length, so only the low 8 bits are kept.
        buffer_ += static_cast<char>(length);
        AppendPadded(buffer_, name, 4);
        AppendPadded(buffer_, format, 16);
        AppendPadded(buffer_, columns, 64);
    } else {
        // Type 255 with a ten-digit length takes 22 characters, so the prefix fits with its
        // terminator.
        char numbers[32];
        std::snprintf(numbers, sizeof numbers, "FMT, %d, %d, ", type, length);
        buffer_ += numbers;
        buffer_.append(name).append(", ").append(format).append(", ").append(columns);
        buffer_ += "\r\n";
    }
    FlushWhenFull();
}

// Any type number is a valid index into the 256 entries. One that was never defined has an empty
// format, so its binary record is the header alone and its text line has no name or fields.
void DataFlashLogWriter::Write(std::uint8_t type, std::span<const double> values) {
    const Type& declared = types_[type];
    if (form_ == DataFlashForm::Binary)
        WriteBinary(type, declared, values);
    else
        WriteText(declared, values);
    FlushWhenFull();
}

void DataFlashLogWriter::WriteBinary(std::uint8_t type, const Type& declared,
                                     std::span<const double> values) {
    buffer_ += static_cast<char>(kDataFlashSync1);
    buffer_ += static_cast<char>(kDataFlashSync2);
    buffer_ += static_cast<char>(type);
    // The format decides the number of fields, not the values: missing values become 0 and surplus
    // ones are ignored, so the record keeps its declared length.
    for (size_t field = 0; field < declared.format.size(); ++field)
        AppendBinaryValue(buffer_, declared.format[field],
                          field < values.size() ? values[field] : 0.0);
}

void DataFlashLogWriter::WriteText(const Type& declared, std::span<const double> values) {
    // Text rows carry no type number; the name from Define is what ties them to their FMT line.
    buffer_ += declared.name;
    for (size_t field = 0; field < declared.format.size(); ++field) {
        buffer_ += ", ";
        AppendTextValue(buffer_, declared.format[field],
                        field < values.size() ? values[field] : 0.0);
    }
    buffer_ += "\r\n";
}

// Nothing is framed or checked, and the declared types stay untouched.
void DataFlashLogWriter::Raw(std::string_view bytes) {
    buffer_.append(bytes);
    FlushWhenFull();
}

void DataFlashLogWriter::Flush() {
    // The sink gets a view of the buffer that is cleared right after, so it must copy what it
    // wants to keep. It is not called for an empty buffer.
    if (!buffer_.empty())
        sink_(buffer_);
    buffer_.clear();
}

void DataFlashLogWriter::FlushWhenFull() {
    if (buffer_.size() >= kFlushAt)
        Flush();
}

namespace {

// One layout per era. The format has one character per column name, in the same order, and the two
// strings have to be changed together.
struct EraLayout {
    const char* name;
    std::uint8_t camType; // the firmware moved it about
    const char* format;
    const char* columns;
};
// Indexed by the value of DataFlashEra, so the rows must stay in the order of that enum. TRIG
// takes camType + 1, so that number must be free as well and neither may collide with the GPS and
// IMU types below.
constexpr EraLayout kEraLayouts[] = {
    {"Copter30", 146, "ILLeccC", "GPSTime,Lat,Lng,Alt,Roll,Pitch,Yaw"},
    {"Copter31", 148, "IHLLeccC", "GPSTime,GPSWeek,Lat,Lng,Alt,Roll,Pitch,Yaw"},
    {"Copter32", 148, "IHLLeeccC", "GPSTime,GPSWeek,Lat,Lng,Alt,RelAlt,Roll,Pitch,Yaw"},
    {"Copter33", 159, "QIHLLeeccC", "TimeUS,GPSTime,GPSWeek,Lat,Lng,Alt,RelAlt,Roll,Pitch,Yaw"},
    {"Since2016", 163, "QIHLLeeeccC",
     "TimeUS,GPSTime,GPSWeek,Lat,Lng,Alt,RelAlt,GPSAlt,Roll,Pitch,Yaw"},
    {"Since44", 18, "QBHIHLLeeeccC",
     "TimeUS,I,Img,GPSTime,GPSWeek,Lat,Lng,Alt,RelAlt,GPSAlt,R,P,Y"},
    {"FloatAttitude", 18, "QBHIHLLeeefff",
     "TimeUS,I,Img,GPSTime,GPSWeek,Lat,Lng,Alt,RelAlt,GPSAlt,R,P,Y"},
};

struct GpsLayout {
    const char* format;
    const char* columns;
};
// No TimeUS here: the time since boot is in T, in milliseconds.
constexpr GpsLayout kGpsBeforeBootTime{
    "BIHBcLLeeEefI", "Status,TimeMS,Week,NSats,HDop,Lat,Lng,RelAlt,Alt,Spd,GCrs,VZ,T"};
constexpr GpsLayout kGpsWithBootTime{
    "QBIHBcLLeeEefB", "TimeUS,Status,GMS,GWk,NSats,HDop,Lat,Lng,RelAlt,Alt,Spd,GCrs,VZ,U"};
constexpr GpsLayout kGpsWithInstance{
    "QBBIHBcLLeffffB", "TimeUS,I,Status,GMS,GWk,NSats,HDop,Lat,Lng,Alt,Spd,GCrs,VZ,Yaw,U"};

constexpr std::uint8_t kGpsType = 130;
constexpr std::uint8_t kImuType = 131;
// 3 + 8 + 1 + 6*4 + 2*4 + 4 + 2*1 + 2*2 = 54 bytes a record. WriteFiller passes its 15 values by
// position, so a change here has to be made there too.
constexpr const char* kImuFormat = "QBffffffIIfBBHH";
constexpr const char* kImuColumns = "TimeUS,I,GyrX,GyrY,GyrZ,AccX,AccY,AccZ,EG,EA,T,GH,AH,GHz,AHz";

constexpr std::int64_t kFixIntervalMs = 200;
constexpr std::int64_t kFixBeforeFirstEventMs = 10'000;
constexpr std::int64_t kBootBeforeFixMs = 20'000;
constexpr std::int64_t kPreFixRowIntervalMs = 1'000;
// Longer gaps between events are not filled with fixes: the clock stays one.
constexpr std::int64_t kLongestFixedGapMs = 60'000;

const EraLayout& LayoutOf(DataFlashEra era) {
    return kEraLayouts[static_cast<size_t>(era)];
}

// Rounds down to a multiple of the fix interval, also below zero: for -50 the inner remainder is
// -50, the outer one 150, and the result -200. A single remainder would give 0, later than the
// input.
std::int64_t FloorToFix(std::int64_t utcMs) {
    return utcMs - ((utcMs % kFixIntervalMs) + kFixIntervalMs) % kFixIntervalMs;
}

struct GpsWeekTime {
    std::int64_t week = 0;
    std::int64_t ms = 0;
};
GpsWeekTime GpsWeekTimeOf(std::int64_t utcMs) {
    const std::int64_t guess = utcMs - kGpsEpochUnixSeconds * 1000;
    // Leap seconds are looked up by GPS time, but the guess is still UTC and lags behind by just
    // that many seconds. If the count goes from 17 to 18 and the guess is 10 s short of the step,
    // the first lookup gives 17 and the second, 17 s later, gives 18.
    const std::int64_t leap = GpsLeapSecondsAt(guess + GpsLeapSecondsAt(guess) * 1000LL);
    const std::int64_t gpsMs = guess + leap * 1000;
    return {gpsMs / kMillisecondsPerGpsWeek, gpsMs % kMillisecondsPerGpsWeek};
}

// A value that is not finite is written as 0. Integer fields would get 0 anyway from Whole, but
// float fields and several text formats would show it as nan or inf.
double OrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

// The values of a row of some layout, found by column name.
template <typename ValueOfName>
void WriteByNames(DataFlashLogWriter& log, std::uint8_t type, std::string_view columns,
                  const ValueOfName& valueOf) {
    std::array<double, kMostValues> values{};
    size_t count = 0;
    while (!columns.empty() && count < values.size()) {
        // For the last name find returns npos; substr then yields the whole rest, and the next
        // line empties columns to end the loop.
        const size_t comma = columns.find(',');
        values[count++] = valueOf(columns.substr(0, comma));
        columns = comma == std::string_view::npos ? std::string_view{} : columns.substr(comma + 1);
    }
    log.Write(type, std::span<const double>(values.data(), count));
}

// One flight written as a log: the boot clock, the GPS fixes, the camera rows.
class FlightLogWriter {
public:
    // Events and options are held by reference and must outlive this object. Building log_ already
    // puts the FMT of FMT into the buffer, before anything else is written.
    FlightLogWriter(const std::vector<CameraEvent>& events, const DataFlashWriteOptions& options,
                    DataFlashForm form, const DataFlashSink& sink)
        : events_(events), options_(options), layout_(LayoutOf(options.era)), log_(form, sink) {
        // With no events a fixed moment is used, so the output does not depend on the current
        // time.
        const std::int64_t firstUtc = events.empty() ? 1590969600000 : events.front().utcMs;
        // An example in milliseconds with three rows before the fix: a first event at
        // 1,000,000,100 puts the first fix at 999,990,000 and boot at 999,967,000.
        fixUtcMs_ = FloorToFix(firstUtc - kFixBeforeFirstEventMs);
        bootUtcMs_ = fixUtcMs_ - kBootBeforeFixMs - options.eventsBeforeFix * kPreFixRowIntervalMs;
        nextFixUtcMs_ = fixUtcMs_;
        // The GPS layout has to match the era: without TimeUS in the camera rows, the GPS rows
        // have none either.
        gpsLayout_ = !DataFlashEraHasBootTime(options.era) ? kGpsBeforeBootTime
                     : DataFlashEraHasImg(options.era)     ? kGpsWithInstance
                                                           : kGpsWithBootTime;
    }

    // Meant to run once per object, as the fix clock moves on and is not reset.
    void Write() {
        log_.Define(kImuType, "IMU", kImuFormat, kImuColumns);
        if (options_.gpsRecords)
            log_.Define(kGpsType, "GPS", gpsLayout_.format, gpsLayout_.columns);
        // The first fix comes 20 s or more after boot, so this first second gets IMU rows alone
        // and GPS rows start later.
        WriteFiller(bootUtcMs_, bootUtcMs_ + kPreFixRowIntervalMs);
        // The camera's types are declared part-way, as newer firmware does.
        log_.Define(layout_.camType, "CAM", layout_.format, layout_.columns);
        log_.Define(static_cast<std::uint8_t>(layout_.camType + 1), "TRIG", layout_.format,
                    layout_.columns);
        // These rows start 2 s after boot at one per second, so the last one still lies 19 s
        // before the first fix.
        WriteRowsBeforeFix();
        std::int64_t lastUtc = fixUtcMs_;
        for (const CameraEvent& event : events_) {
            WriteFiller(lastUtc, event.utcMs);
            // Must come before the camera row: for eras with TimeUS that row names the last fix as
            // its GPSTime, and that fix should already be in the log. An event at 1,370 ms names
            // the fix at 1,200 ms, while its TimeUS keeps the exact moment.
            WriteFixesUpTo(event.utcMs);
            WriteCameraRow(event, options_.gpsRecords && DataFlashEraHasBootTime(options_.era)
                                      ? FloorToFix(event.utcMs)
                                      : event.utcMs);
            lastUtc = event.utcMs;
        }
        // Adds a fix after the last event, so that event too lies between two fixes.
        WriteFixesUpTo(lastUtc + kFixIntervalMs);
    }

private:
    // Microseconds since boot. A double holds whole numbers exactly up to 2^53, far beyond the
    // length of any flight.
    double TimeUs(std::int64_t utcMs) const {
        return static_cast<double>((utcMs - bootUtcMs_) * 1000);
    }

    std::uint8_t CameraType() const {
        return static_cast<std::uint8_t>(layout_.camType + (options_.trigRowsOnly ? 1 : 0));
    }

    void WriteRowsBeforeFix() {
        for (int row = 0; row < options_.eventsBeforeFix; ++row) {
            // Row 0 is at 2,000 ms after boot, and its GPS row without a fix half a second
            // earlier, at 1,500 ms.
            const std::int64_t utcMs = bootUtcMs_ + (row + 2) * kPreFixRowIntervalMs;
            if (options_.gpsRecords)
                WriteNoFix(utcMs - kPreFixRowIntervalMs / 2);
            CameraEvent event;
            // Takes the first event's instance, so these rows look like they come from the same
            // camera.
            event.instance = events_.empty() ? 0 : events_.front().instance;
            event.counter = row + 1;
            WriteByNames(log_, CameraType(), layout_.columns, [&](std::string_view name) {
                if (name == "TimeUS")
                    return TimeUs(utcMs);
                if (name == "I")
                    return static_cast<double>(event.instance);
                if (name == "Img")
                    return static_cast<double>(event.counter);
                return 0.0;
            });
        }
    }

    void WriteCameraRow(const CameraEvent& event, std::int64_t gpsTimeUtcMs) {
        const GpsWeekTime gps = GpsWeekTimeOf(gpsTimeUtcMs);
        const double alt = std::isfinite(event.extras[kDataFlashAltAmsl])
                               ? event.extras[kDataFlashAltAmsl]
                               : event.gpsAltitude;
        // Each branch returns a double because a lambda without a declared return type must have
        // the same type throughout; integers are cast for that reason.
        WriteByNames(log_, CameraType(), layout_.columns, [&](std::string_view name) {
            if (name == "TimeUS")
                return TimeUs(event.utcMs);
            if (name == "I")
                return static_cast<double>(event.instance);
            if (name == "Img")
                return static_cast<double>(event.counter);
            if (name == "GPSTime")
                return static_cast<double>(gps.ms);
            if (name == "GPSWeek")
                return static_cast<double>(gps.week);
            if (name == "Lat")
                return OrZero(event.latitude);
            if (name == "Lng")
                return OrZero(event.longitude);
            if (name == "Alt")
                return OrZero(alt);
            if (name == "RelAlt")
                return OrZero(event.baroAltitude);
            if (name == "GPSAlt")
                return OrZero(event.gpsAltitude);
            // The later layouts shorten the attitude columns to one letter, so both spellings are
            // matched.
            if (name == "Roll" || name == "R")
                return OrZero(event.extras[kDataFlashRoll]);
            if (name == "Pitch" || name == "P")
                return OrZero(event.extras[kDataFlashPitch]);
            if (name == "Yaw" || name == "Y")
                return OrZero(event.compass);
            return 0.0;
        });
    }

    // Writes the fixes not yet written, up to and including utcMs. Calling it again for the same
    // or an earlier moment adds nothing, so filler and events can both call it.
    void WriteFixesUpTo(std::int64_t utcMs) {
        if (!options_.gpsRecords)
            return;
        // Skips most of a long gap: with the next fix due at 0 and an event at 600,000 ms, fixes
        // resume at 540,000 and 301 are written instead of 3,001. The new start is rounded, so
        // fixes stay on the 200 ms grid.
        if (utcMs - nextFixUtcMs_ > kLongestFixedGapMs)
            nextFixUtcMs_ = FloorToFix(utcMs - kLongestFixedGapMs);
        for (; nextFixUtcMs_ <= utcMs; nextFixUtcMs_ += kFixIntervalMs)
            WriteGps(nextFixUtcMs_, true);
    }

    void WriteNoFix(std::int64_t utcMs) { WriteGps(utcMs, false); }

    void WriteGps(std::int64_t utcMs, bool fix) {
        // Without a fix, week and time of week are 0, while the boot time is still real.
        const GpsWeekTime gps = fix ? GpsWeekTimeOf(utcMs) : GpsWeekTime{};
        WriteByNames(log_, kGpsType, gpsLayout_.columns, [&](std::string_view name) {
            if (name == "TimeUS")
                return TimeUs(utcMs);
            if (name == "T")
                return TimeUs(utcMs) / 1000;
            if (name == "Status")
                return fix ? 3.0 : 1.0;
            if (name == "GMS" || name == "TimeMS")
                return static_cast<double>(gps.ms);
            if (name == "GWk" || name == "Week")
                return static_cast<double>(gps.week);
            if (name == "NSats")
                return fix ? 14.0 : 3.0;
            if (name == "HDop")
                return fix ? 0.7 : 99.99;
            // Position, speed and the other columns stay 0: these rows carry the clock, not the
            // track.
            return 0.0;
        });
    }

    // options.filler IMU records spread over (fromUtc, toUtc], between the fixes.
    void WriteFiller(std::int64_t fromUtc, std::int64_t toUtc) {
        for (std::int64_t k = 1; k <= options_.filler; ++k) {
            // Multiplies before dividing to keep the spacing even. Three records over 1,000 ms
            // land at 250, 500 and 750, leaving both ends to the events.
            const std::int64_t utcMs = fromUtc + (toUtc - fromUtc) * k / (options_.filler + 1);
            // Fixes due before this record go first, which keeps the rows in time order.
            WriteFixesUpTo(utcMs);
            // Runs from 0 to 0.096 and repeats, so neighbouring rows differ while the output stays
            // the same from run to run.
            const double wobble = static_cast<double>(k % 97) * 0.001;
            log_.Write(kImuType, {TimeUs(utcMs), 0, wobble, -wobble, 0.002, 0.1, -0.2,
                                  -9.81 + wobble, 0, 0, 41.5, 1, 1, 1000, 1000});
        }
    }

    const std::vector<CameraEvent>& events_;
    const DataFlashWriteOptions& options_;
    const EraLayout& layout_;
    GpsLayout gpsLayout_{};
    DataFlashLogWriter log_;
    std::int64_t fixUtcMs_ = 0;
    // The zero point of the boot times in the log.
    std::int64_t bootUtcMs_ = 0;
    // The next fix to write, a multiple of the fix interval.
    std::int64_t nextFixUtcMs_ = 0;
};

} // namespace

const char* DataFlashEraName(DataFlashEra era) {
    return LayoutOf(era).name;
}

// Compares by position in the enum, so a new era has to be inserted in order of age.
bool DataFlashEraHasBootTime(DataFlashEra era) {
    return era >= DataFlashEra::Copter33;
}

bool DataFlashEraHasImg(DataFlashEra era) {
    return era >= DataFlashEra::Since44;
}

void WriteDataFlashLog(const std::vector<CameraEvent>& events, const DataFlashWriteOptions& options,
                       DataFlashForm form, const DataFlashSink& sink) {
    // The temporary is destroyed at the end of this statement, which flushes the last piece; the
    // sink has the whole log when the function returns.
    FlightLogWriter(events, options, form, sink).Write();
}

std::string DataFlashBinaryBytes(const std::vector<CameraEvent>& events,
                                 const DataFlashWriteOptions& options) {
    std::string bytes;
    // Capturing the local string by reference works because the sink is last called before
    // WriteDataFlashLog returns.
    WriteDataFlashLog(events, options, DataFlashForm::Binary,
                      [&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

std::string DataFlashTextBytes(const std::vector<CameraEvent>& events,
                               const DataFlashWriteOptions& options) {
    std::string bytes;
    WriteDataFlashLog(events, options, DataFlashForm::Text,
                      [&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}
