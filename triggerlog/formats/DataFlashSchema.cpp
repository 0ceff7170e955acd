/*
 * Interprets the format records of an ArduPilot DataFlash log and turns its camera, trigger and
 * GPS rows into timed camera events. A format record yields a layout of the needed columns; a
 * reader fills rows by it and hands them to the builder in log order. The builder keeps camera and
 * trigger rows in separate streams that share one boot-time clock, renewed by GPS rows. Events
 * that come before the first clock are stored and timed later by their index. Finishing picks one
 * stream, drops untimed events and moves the rest out, so it comes once and last.
 */
#include "DataFlashSchema.h"

#include "GpsTime.h"

#include <cmath>
#include <limits>

const std::array<const char*, kDataFlashExtraCount> kDataFlashExtraNames{"Roll[deg]", "Pitch[deg]",
                                                                         "Alt[m](AMSL)"};

namespace {

// Marks an event whose time waits for a GPS clock that may never come.
constexpr std::int64_t kUntimed = std::numeric_limits<std::int64_t>::min();

// Times a log can hold: from the start of GPS time to the year 2200.
constexpr double kEarliestUtcMs = kGpsEpochUnixSeconds * 1000.0;
constexpr double kLatestUtcMs = 7258118400000.0;

// NaN fails both comparisons. kUntimed lies far below this range, so no time accepted here can be
// mistaken for it.
bool IsLogTime(double utcMs) {
    return utcMs >= kEarliestUtcMs && utcMs <= kLatestUtcMs;
}

struct ColumnName {
    std::string_view name;
    DataFlashColumn column;
};
// Firmware versions name some columns differently: each name maps to its role.
constexpr ColumnName kColumnNames[] = {
    {"TimeUS", DataFlashColumn::TimeUS}, {"I", DataFlashColumn::Instance},
    {"Img", DataFlashColumn::Img},       {"GPSTime", DataFlashColumn::WeekMs},
    {"GMS", DataFlashColumn::WeekMs},    {"GPSWeek", DataFlashColumn::Week},
    {"GWk", DataFlashColumn::Week},      {"Week", DataFlashColumn::Week},
    {"TimeMS", DataFlashColumn::TimeMS}, {"Status", DataFlashColumn::Status},
    {"Lat", DataFlashColumn::Lat},       {"Lng", DataFlashColumn::Lng},
    {"Alt", DataFlashColumn::Alt},       {"RelAlt", DataFlashColumn::RelAlt},
    {"GPSAlt", DataFlashColumn::GPSAlt}, {"Roll", DataFlashColumn::Roll},
    {"R", DataFlashColumn::Roll},        {"Pitch", DataFlashColumn::Pitch},
    {"P", DataFlashColumn::Pitch},       {"Yaw", DataFlashColumn::Yaw},
    {"Y", DataFlashColumn::Yaw},
};

// Cuts at the first NUL before trimming, so NUL padding and whatever follows it are gone. The cast
// to unsigned keeps bytes above 127 from passing for blanks where char is signed.
std::string_view Trimmed(std::string_view text) {
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

std::optional<DataFlashColumn> ColumnOfName(std::string_view name) {
    for (const ColumnName& known : kColumnNames)
        if (known.name == name)
            return known.column;
    return std::nullopt;
}

// Text and arrays are no numbers a camera event could use.
bool IsNumeric(char format) {
    return format != 'n' && format != 'N' && format != 'Z' && format != 'a';
}

// A whole number within [lowest, highest], or nothing.
std::optional<std::int64_t> WholeNumber(double value, double lowest, double highest) {
    // The negated range refuses NaN too, and it guards the cast below, which is undefined for
    // values outside 64 bits. With bounds 0 and 255, 7.0 gives 7 while 7.5 and 256 give nothing.
    if (!(value >= lowest && value <= highest) || value != std::floor(value))
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

} // namespace

DataFlashRole DataFlashRoleOfName(std::string_view name) {
    if (name == "CAM")
        return DataFlashRole::Camera;
    if (name == "TRIG")
        return DataFlashRole::Trigger;
    if (name == "GPS")
        return DataFlashRole::Gps;
    return DataFlashRole::None;
}

int DataFlashFieldSize(char format) {
    switch (format) {
    case 'b':
    case 'B':
    case 'M':
        return 1;
    case 'h':
    case 'H':
    case 'c':
    case 'C':
    case 'g':
        return 2;
    case 'i':
    case 'I':
    case 'e':
    case 'E':
    case 'L':
    case 'f':
    case 'n':
        return 4;
    case 'q':
    case 'Q':
    case 'd':
        return 8;
    case 'N':
        return 16;
    case 'Z':
    case 'a':
        return 64;
    default:
        return 0;
    }
}

// Walks format characters and column names side by side. With format "QI", columns "TimeUS,Img"
// and length 15, TimeUS gets offset 3 and field 1, Img gets offset 11 and field 2, and the offset
// ends at 15, equal to the declared length, so the type is readable.
DataFlashType DataFlashTypeOf(std::string_view name, std::string_view format,
                              std::string_view columns, int declaredLength) {
    DataFlashType type;
    type.role = DataFlashRoleOfName(Trimmed(name));
    if (declaredLength >= kDataFlashHeaderSize && declaredLength <= 255)
        type.length = declaredLength;
    format = Trimmed(format);
    columns = Trimmed(columns);

    int offset = kDataFlashHeaderSize;
    int field = 0;
    bool namesLeft = !columns.empty();
    for (const char character : format) {
        const int size = DataFlashFieldSize(character);
        // Giving up here leaves readable false and fieldCount 0. The limit of 255 also keeps
        // offsets within the eight bits of a slot.
        if (size == 0 || offset + size > 255 || !namesLeft)
            return type;
        const size_t comma = columns.find(',');
        const std::string_view column = Trimmed(columns.substr(0, comma));
        namesLeft = comma != std::string_view::npos;
        columns = namesLeft ? columns.substr(comma + 1) : std::string_view{};
        ++field;
        const std::optional<DataFlashColumn> known = ColumnOfName(column);
        // The first of two columns with the same role wins, as when a type has both GWk and Week.
        // Columns not kept still advance the offset and field number, or later ones would be read
        // from the wrong place.
        if (known && IsNumeric(character) && !type.layout.Has(*known))
            type.layout.columnSlots[static_cast<size_t>(*known)] = {
                static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(field), character};
        offset += size;
    }
    type.layout.fieldCount = field;
    type.readable = field > 0 && !namesLeft && offset == declaredLength;
    return type;
}

// Presence and value are separate: a column whose text does not parse stays NaN while Has is true,
// which lets the builder tell an unreadable field from an absent one.
DataFlashRow DataFlashEmptyRow(const DataFlashRowLayout& layout) {
    DataFlashRow row;
    row.values.fill(kNoValue);
    for (int column = 0; column < kDataFlashColumnCount; ++column)
        if (layout.columnSlots[static_cast<size_t>(column)].format != 0)
            row.present |= 1u << column;
    return row;
}

DataFlashEventBuilder::DataFlashEventBuilder() = default;

// Any CAM row counts, even an unreadable or skipped one, so TRIG rows are ignored from the first
// CAM row on. Callers must raise rows on the stream they get, since that count marks CAM as seen.
DataFlashEventBuilder::Stream* DataFlashEventBuilder::StreamOfRow(bool trigger) {
    if (trigger)
        return cam_.rows > 0 ? nullptr : &trig_;
    if (cam_.rows == 0)
        trig_ = Stream{}; // CAM rows make the TRIG ones moot
    return &cam_;
}

void DataFlashEventBuilder::AddCameraRow(const DataFlashRow& row, bool trigger) {
    Stream* const of = StreamOfRow(trigger);
    if (of == nullptr)
        return;
    Stream& stream = *of;
    ++stream.rows;

    // An absent column means instance 0, but an unreadable one spoils the row. The bounds keep the
    // value a valid index into placeOfInstance.
    const std::optional<std::int64_t> instance =
        row.Has(DataFlashColumn::Instance) ? WholeNumber(row[DataFlashColumn::Instance], 0, 255)
                                           : 0;
    if (!instance) {
        ++stream.unreadable;
        return;
    }
    // Rows before the fix still take their place: the camera took a photo then too.
    const std::int64_t place = ++stream.placeOfInstance[static_cast<size_t>(*instance)];
    // Without Img the row's place within its own instance serves as the counter: if two rows of an
    // instance precede the fix, the next one gets 3.
    const std::optional<std::int64_t> counter =
        row.Has(DataFlashColumn::Img)
            ? WholeNumber(row[DataFlashColumn::Img], std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max())
            : place;
    if (!counter) {
        ++stream.unreadable;
        return;
    }
    // An absent or unreadable column holds NaN, which does not equal 0, so such a row goes on to
    // AddEvent, where the GPS clock may still time it.
    const bool beforeFix = row.Has(DataFlashColumn::Week) ? row[DataFlashColumn::Week] == 0
                                                          : row[DataFlashColumn::WeekMs] == 0;
    if (beforeFix) {
        ++stream.beforeFix;
        return;
    }
    if (stream.events.size() >= kMostCameraEvents) {
        ++stream.overLimit;
        return;
    }
    AddEvent(stream, row, static_cast<int>(*instance), *counter);
}

void DataFlashEventBuilder::AddEvent(Stream& stream, const DataFlashRow& row, int instance,
                                     std::int64_t counter) {
    using C = DataFlashColumn;
    CameraEvent event;
    event.instance = instance;
    event.counter = counter;
    event.longitude = row[C::Lng];
    event.latitude = row[C::Lat];
    event.gpsAltitude = row.Has(C::GPSAlt) ? row[C::GPSAlt] : row[C::Alt];
    event.baroAltitude = row[C::RelAlt];
    event.compass = row[C::Yaw];
    event.extras[kDataFlashRoll] = row[C::Roll];
    event.extras[kDataFlashPitch] = row[C::Pitch];
    event.extras[kDataFlashAltAmsl] = row[C::Alt];

    const std::optional<std::int64_t> ownTime = OwnGpsTime(row);
    const double timeUs = row.Has(C::TimeUS) ? row[C::TimeUS] : kNoValue;
    std::optional<std::int64_t> time = ownTime;
    if (timeUs >= 0) {
        if (bootUtcMs_) {
            if (const std::optional<std::int64_t> clock = ClockTime(timeUs))
                time = clock;
        } else {
            // The index is taken before the push at the end, so it names this very event. That
            // push is sure to happen, as time is set by then; an own GPS time stays as the
            // fallback if no clock comes.
            stream.pending.push_back({stream.events.size(), timeUs});
            if (!time)
                time = kUntimed;
        }
    }
    if (!time) {
        ++stream.unreadable;
        return;
    }
    event.utcMs = *time;
    stream.events.push_back(event);
}

std::optional<std::int64_t> DataFlashEventBuilder::OwnGpsTime(const DataFlashRow& row) const {
    const double weekMs = row[DataFlashColumn::WeekMs];
    double week = row[DataFlashColumn::Week];
    if (!row.Has(DataFlashColumn::Week)) {
        // The oldest rows carry no week: the latest fix's, across a week's turn.
        const double halfWeek = kMillisecondsPerGpsWeek / 2.0;
        // With the latest fix in week 2300 at 604,799,000 ms, a row at 500 ms lies more than half
        // a week (302,400,000 ms) behind it and so belongs to week 2301. The opposite jump takes
        // one week off.
        week = fixWeek_;
        if (weekMs < fixWeekMs_ - halfWeek)
            week += 1;
        else if (weekMs > fixWeekMs_ + halfWeek)
            week -= 1;
    }
    // Refuses week 0, which is what fixWeek_ holds before any fix, so there is no week to borrow
    // yet.
    const std::optional<std::int64_t> whole = WholeNumber(week, 1, 100000);
    if (!whole)
        return std::nullopt;
    const std::optional<std::int64_t> utcMs = UtcMsFromGps(*whole, weekMs);
    if (!utcMs || !IsLogTime(static_cast<double>(*utcMs)))
        return std::nullopt;
    return utcMs;
}

std::optional<std::int64_t> DataFlashEventBuilder::ClockTime(double timeUs) const {
    const double utcMs = *bootUtcMs_ + timeUs / 1000.0;
    if (!IsLogTime(utcMs))
        return std::nullopt;
    return std::llround(utcMs);
}

void DataFlashEventBuilder::AddGpsRow(const DataFlashRow& row) {
    using C = DataFlashColumn;
    // The first receiver's fixes only, and only those it calls fixes.
    if (row.Has(C::Instance) && row[C::Instance] != 0)
        return;
    if (row.Has(C::Status) && !(row[C::Status] >= 2))
        return;
    // Older records name the time into the week TimeMS, beside Week.
    const double weekMs = row.Has(C::WeekMs)   ? row[C::WeekMs]
                          : row.Has(C::TimeMS) ? row[C::TimeMS]
                                               : kNoValue;
    const std::optional<std::int64_t> week = WholeNumber(row[C::Week], 1, 100000);
    if (!row.Has(C::Week) || !week)
        return;
    const std::optional<std::int64_t> utcMs = UtcMsFromGps(*week, weekMs);
    if (!utcMs)
        return;
    // Stored before TimeUS is checked, as OwnGpsTime needs just the week and the time into it.
    fixWeek_ = static_cast<double>(*week);
    fixWeekMs_ = weekMs;
    const double timeUs = row[C::TimeUS];
    if (!row.Has(C::TimeUS) || !(timeUs >= 0))
        return;
    const bool first = !bootUtcMs_;
    // Renewed at each usable fix, so later events follow the latest one. A fix at
    // 1,700,000,100,000 ms with TimeUS 100,000,000 puts boot at 1,700,000,000,000 ms; a row with
    // TimeUS 40,000,000 then falls 40,000 ms after that.
    bootUtcMs_ = static_cast<double>(*utcMs) - timeUs / 1000.0;
    // Once a clock exists AddEvent queues nothing more, so the pending lists need resolving just
    // this once.
    if (first) {
        ResolvePending(cam_);
        ResolvePending(trig_);
    }
}

void DataFlashEventBuilder::ResolvePending(Stream& stream) {
    for (const Stream::Pending& pending : stream.pending)
        if (const std::optional<std::int64_t> clock = ClockTime(pending.timeUs))
            stream.events[pending.index].utcMs = *clock;
    std::vector<Stream::Pending>().swap(stream.pending);
}

void DataFlashEventBuilder::AddUnreadableRow(bool trigger) {
    if (Stream* const stream = StreamOfRow(trigger)) {
        ++stream->rows;
        ++stream->unreadable;
    }
}

// Erasing shifts the events behind, so indices in pending no longer hold afterwards; this has to
// wait until no more rows come.
void DataFlashEventBuilder::DropUntimed(Stream& stream) {
    const auto untimed = std::erase_if(
        stream.events, [](const CameraEvent& event) { return event.utcMs == kUntimed; });
    stream.unreadable += static_cast<std::int64_t>(untimed);
}

FlightLogEvents DataFlashEventBuilder::Finish() {
    // Rows decide, not events: a log whose CAM rows were all skipped yields no events rather than
    // the TRIG ones.
    const bool useTrig = cam_.rows == 0 && trig_.rows > 0;
    Stream& stream = useTrig ? trig_ : cam_;
    // Must precede the notes, since it adds to the unreadable count they report.
    DropUntimed(stream);

    FlightLogEvents log;
    log.extraNames.assign(kDataFlashExtraNames.begin(), kDataFlashExtraNames.end());
    log.events = std::move(stream.events);
    if (useTrig)
        log.notes.push_back({DataFlashNote::kTrigInsteadOfCam});
    const auto addCount = [&log](const char* key, std::int64_t count) {
        if (count > 0)
            log.notes.push_back({key, count});
    };
    addCount(DataFlashNote::kBeforeFix, stream.beforeFix);
    addCount(DataFlashNote::kUnreadableRows, stream.unreadable);
    addCount(DataFlashNote::kOverLimit, stream.overLimit);
    addCount(DataFlashNote::kUnreadableFormats, unreadableFormats_);
    addCount(DataFlashNote::kDamagedBytes, static_cast<std::int64_t>(damagedBytes_));
    return log;
}
