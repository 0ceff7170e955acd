// DJI's timestamp file: one line per exposure, its fields told by their labels
// (",Lat", ",Lon", ...), not by their order.

#include "DjiMrk.h"
#include "FlightLogReaders.h"
#include "GpsTime.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace {

constexpr std::uint64_t kLinesBetweenStopChecks = 1 << 16;
constexpr double kSecondsPerWeek = 604800;

// Placeholder and Unreadable lines are counted apart for the notes; Blank ones are not counted at
// all.
enum class LineKind { Blank, Event, Placeholder, Unreadable };

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
// In any locale.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The pieces of a line between blanks and tabs; "[...]" is one piece even with
// blanks inside, as the week may be padded.
class LineTokens {
public:
    explicit LineTokens(std::string_view line) : rest_(line) {}

    // Yields the next piece as a view into the line, or false when just blanks are left. A token
    // has at least one character, which TakeField relies on when it looks at the front. An
    // unclosed "[" takes the rest of the line, and TakeWeek then refuses it.
    bool Next(std::string_view& token) {
        size_t start = 0;
        while (start < rest_.size() && IsBlank(rest_[start]))
            ++start;
        if (start == rest_.size())
            return false;
        size_t end = start + 1;
        if (rest_[start] == '[') {
            const size_t close = rest_.find(']', start);
            end = close == std::string_view::npos ? rest_.size() : close + 1;
        } else {
            while (end < rest_.size() && !IsBlank(rest_[end]))
                ++end;
        }
        token = rest_.substr(start, end - start);
        rest_.remove_prefix(end);
        return true;
    }

private:
    std::string_view rest_;
};

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The whole text as one finite number, in any locale.
template <typename Number> bool ReadWhole(std::string_view text, Number& value) {
    // Text left over after the number is a failure too. The value may be written even then: "12x"
    // stores 12 and returns false, so callers must go by the result.
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end)
        return false;
    // from_chars also accepts "inf" and "nan", which are no measurements.
    if constexpr (std::is_floating_point_v<Number>)
        return std::isfinite(value);
    return true;
}

bool FitsCounter(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// What a line's fields after the index and the time of week say.
struct MrkFields {
    bool hasWeek = false;
    std::int64_t week = 0;
    double latitude = kNoValue;
    double longitude = kNoValue;
    double ellipsoidHeight = kNoValue;
    std::array<double, kMrkExtraCount> extras{kNoValue, kNoValue, kNoValue, kNoValue,
                                              kNoValue, kNoValue, kNoValue};
    int stdDevs = 0;
    bool stdDevsUnreadable = false;
};

double* SlotOfLabel(std::string_view label, MrkFields& fields) {
    if (label == "Lat")
        return &fields.latitude;
    if (label == "Lon")
        return &fields.longitude;
    if (label == "Ellh")
        return &fields.ellipsoidHeight;
    if (label == "Q")
        return &fields.extras[kMrkFixQuality];
    if (label == "N")
        return &fields.extras[kMrkOffsetNorth];
    if (label == "E")
        return &fields.extras[kMrkOffsetEast];
    if (label == "V")
        return &fields.extras[kMrkOffsetDown];
    return nullptr; // a field of a later firmware
}

// Without its "]" the week may have been cut short, as in a file cut there.
void TakeWeek(std::string_view token, MrkFields& fields) {
    // The size test keeps the length below from wrapping around on a lone "[".
    fields.hasWeek = token.size() >= 2 && token.back() == ']' &&
                     ReadWhole(Trimmed(token.substr(1, token.size() - 2)), fields.week);
}

// The standard deviations come unlabelled, as "n, e, v" with or without blanks.
void TakeStandardDeviations(std::string_view token, MrkFields& fields) {
    // With blanks, "0.01, 0.02, 0.03" arrives as three tokens, so stdDevs carries the place from
    // one call to the next, and the empty piece around a stray comma is skipped. A fourth number,
    // or text that does not parse, makes FillEvent blank all three.
    while (!token.empty()) {
        const size_t comma = token.find(',');
        const std::string_view piece = token.substr(0, comma);
        token.remove_prefix(comma == std::string_view::npos ? token.size() : comma + 1);
        if (piece.empty())
            continue;
        double value = 0;
        if (fields.stdDevs >= 3 || !ReadWhole(piece, value)) {
            fields.stdDevsUnreadable = true;
            return;
        }
        fields.extras[static_cast<size_t>(kMrkStdDevNorth + fields.stdDevs++)] = value;
    }
}

void TakeField(std::string_view token, MrkFields& fields) {
    if (token.front() == '[') {
        TakeWeek(token, fields);
        return;
    }
    // What follows the last comma decides: "22.5,Lat" has a letter there and is a labelled value,
    // while "0.01,0.02" and "0.01," do not and go to the standard deviations.
    const size_t comma = token.rfind(',');
    const bool labelled =
        comma != std::string_view::npos && comma + 1 < token.size() && IsLetter(token[comma + 1]);
    if (!labelled) {
        TakeStandardDeviations(token, fields);
        return;
    }
    // Unknown labels are passed over. A repeated label overwrites the earlier value, with NaN if
    // the new one does not parse.
    if (double* slot = SlotOfLabel(token.substr(comma + 1), fields)) {
        double value = 0;
        *slot = ReadWhole(token.substr(0, comma), value) ? value : kNoValue;
    }
}

// The upper end is excluded: second 604800 would already be second 0 of the next week.
bool IsPlaceholder(std::int64_t week, double timeOfWeek) {
    return week <= 0 || !(timeOfWeek >= 0 && timeOfWeek < kSecondsPerWeek);
}

// A coordinate the line lacked is still NaN and fails the comparison, so ReadLine calls the line
// unreadable.
bool IsPosition(double latitude, double longitude) {
    return std::fabs(latitude) <= 90 && std::fabs(longitude) <= 180;
}

void FillEvent(std::int64_t index, std::int64_t utcMs, const MrkFields& fields,
               CameraEvent& event) {
    // The caller reuses one event for all lines, so starting afresh keeps values of the previous
    // line out.
    event = CameraEvent{};
    event.counter = index;
    event.utcMs = utcMs;
    event.latitude = fields.latitude;
    event.longitude = fields.longitude;
    event.gpsAltitude = fields.ellipsoidHeight;
    for (size_t i = 0; i < fields.extras.size(); ++i)
        event.extras[i] = fields.extras[i];
    // All three or none: with two values there is no telling which direction the missing one
    // belongs to.
    if (fields.stdDevs != 3 || fields.stdDevsUnreadable)
        for (int i = kMrkStdDevNorth; i <= kMrkStdDevVertical; ++i)
            event.extras[static_cast<size_t>(i)] = kNoValue;
}

// Token 1 the index, token 2 the GPS time of week in seconds, "[n]" the week,
// every other field by its label.
LineKind ReadLine(std::string_view line, CameraEvent& event) {
    LineTokens tokens(line);
    std::string_view token;
    if (!tokens.Next(token))
        return LineKind::Blank;
    std::int64_t index = 0;
    if (!ReadWhole(token, index) || !FitsCounter(index))
        return LineKind::Unreadable;
    double timeOfWeek = 0;
    if (!tokens.Next(token) || !ReadWhole(token, timeOfWeek))
        return LineKind::Unreadable;
    MrkFields fields;
    while (tokens.Next(token))
        TakeField(token, fields);
    if (!fields.hasWeek)
        return LineKind::Unreadable;
    // Comes before the position check, so a line with week 0 and no coordinates counts as a
    // placeholder, not as unreadable.
    if (IsPlaceholder(fields.week, timeOfWeek))
        return LineKind::Placeholder;
    if (!IsPosition(fields.latitude, fields.longitude))
        return LineKind::Unreadable;
    // The conversion takes milliseconds: 345600.25 s goes in as 345,600,250.
    const std::optional<std::int64_t> utcMs = UtcMsFromGps(fields.week, timeOfWeek * 1000);
    if (!utcMs)
        return LineKind::Unreadable;
    // The event is written after the last check, so lines of the other kinds leave it untouched.
    FillEvent(index, *utcMs, fields, event);
    return LineKind::Event;
}

// Left in place, the mark would stand before the first index and make ReadWhole refuse it.
std::string_view WithoutByteOrderMark(std::string_view line) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (line.starts_with(kMark))
        line.remove_prefix(kMark.size());
    return line;
}

void AddNote(FlightLogEvents& log, const char* key, std::int64_t count) {
    if (count > 0)
        log.notes.push_back({key, count});
}

} // namespace

FlightLogEvents ReadDjiMrk(ByteInput& input, const StopCheck& stop) {
    FlightLogEvents log;
    log.extraNames.assign(kDjiMrkExtraNames.begin(), kDjiMrkExtraNames.end());
    std::int64_t placeholders = 0;
    std::int64_t unreadable = 0;
    std::int64_t pastTheCap = 0;
    std::uint64_t lines = 0;
    std::string_view line;
    bool truncated = false;
    CameraEvent event;
    while (input.NextLine(line, &truncated)) {
        // The line count is tested first, so stop is asked once per 65,536 lines, and an empty
        // stop is not called. Throwing abandons the events gathered so far.
        if (++lines % kLinesBetweenStopChecks == 0 && stop && stop())
            throw TriggerLogStopped();
        if (lines == 1)
            line = WithoutByteOrderMark(line);
        // A truncated line is not parsed, because a number cut short could still read as a whole
        // one.
        switch (truncated ? LineKind::Unreadable : ReadLine(line, event)) {
        case LineKind::Blank:
            break;
        case LineKind::Placeholder:
            ++placeholders;
            break;
        case LineKind::Unreadable:
            ++unreadable;
            break;
        case LineKind::Event:
            // Reading goes on past the cap so that the note can give the full count of events left
            // out.
            if (log.events.size() < kMostCameraEvents)
                log.events.push_back(event);
            else
                ++pastTheCap;
            break;
        }
    }
    AddNote(log, "Placeholder lines skipped:", placeholders);
    AddNote(log, "Unreadable lines skipped:", unreadable);
    AddNote(log, kTooManyEventsNote, pastTheCap);
    return log;
}
