#include "DataFlashSchema.h"
#include "FlightLogReaders.h"
#include "NumberFormat.h"

#include <cstring>

namespace {

constexpr std::uint32_t kLinesBetweenStopChecks = 1 << 16;
// "FMT", "CAM", "TRIG", "GPS" and the comma after them.
constexpr size_t kLongestNameWithComma = 5;

// The text before the first separator, and the rest after it.
std::string_view NextField(std::string_view& rest) {
    const size_t comma = rest.find(',');
    const std::string_view field = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    return field;
}

// The record name of a line, when it could be one the reader wants; anything
// else (other records, junk) is passed over without a look at the rest.
std::string_view NameOfLine(std::string_view line) {
    if (line.empty())
        return {};
    switch (line.front()) {
    case 'F':
    case 'C':
    case 'T':
    case 'G':
        break;
    default:
        return {};
    }
    const size_t scan = std::min(line.size(), kLongestNameWithComma);
    const void* comma = std::memchr(line.data(), ',', scan);
    if (comma == nullptr)
        return {};
    return line.substr(0, static_cast<size_t>(static_cast<const char*>(comma) - line.data()));
}

class DataFlashTextReader {
public:
    DataFlashTextReader(ByteInput& input, const StopCheck& stop) : input_(input), stop_(stop) {}

    FlightLogEvents Read() {
        std::string_view line;
        bool truncated = false;
        std::uint32_t untilStopCheck = kLinesBetweenStopChecks;
        while (input_.NextLine(line, &truncated)) {
            if (--untilStopCheck == 0) {
                untilStopCheck = kLinesBetweenStopChecks;
                if (stop_ && stop_())
                    throw TriggerLogStopped();
            }
            if (truncated)
                continue; // longer than any record the reader wants
            const std::string_view name = NameOfLine(line);
            if (name.empty())
                continue;
            if (name == "FMT")
                Define(line.substr(name.size() + 1));
            else if (const DataFlashRole role = DataFlashRoleOfName(name);
                     role != DataFlashRole::None)
                Take(role, line.substr(name.size() + 1));
        }
        return builder_.Finish();
    }

private:
    struct TextType {
        bool readable = false;
        DataFlashRowLayout layout;
    };

    // "Type, Length, Name, Format, Columns...": the columns are the rest.
    void Define(std::string_view rest) {
        NextField(rest); // the type id says nothing in text
        const std::optional<std::int32_t> length = ParseInt32(NextField(rest));
        const std::string_view name = NextField(rest);
        const std::string_view format = NextField(rest);
        const DataFlashType type = DataFlashTypeOf(name, format, rest, length.value_or(0));
        if (type.role == DataFlashRole::None)
            return;
        if (!type.readable)
            builder_.AddUnreadableFormat();
        types_[static_cast<size_t>(type.role)] = {type.readable, type.layout};
    }

    void Take(DataFlashRole role, std::string_view values) {
        const TextType& type = types_[static_cast<size_t>(role)];
        if (!type.readable)
            return;
        const bool trigger = role == DataFlashRole::Trigger;
        std::array<std::string_view, 256> fields;
        int count = 0;
        while (!values.empty() && count < static_cast<int>(fields.size()) - 1)
            fields[static_cast<size_t>(++count)] = NextField(values);
        // A line cut short (the file's end) holds no row to trust.
        if (count < type.layout.fieldCount) {
            if (role != DataFlashRole::Gps)
                builder_.AddUnreadableRow(trigger);
            return;
        }
        DataFlashRow row = DataFlashEmptyRow(type.layout);
        for (size_t column = 0; column < type.layout.columnSlots.size(); ++column) {
            const DataFlashRowLayout::Slot& slot = type.layout.columnSlots[column];
            if (slot.format != 0)
                row.values[column] = ParseDouble(fields[slot.field]).value_or(kNoValue);
        }
        if (role == DataFlashRole::Gps)
            builder_.AddGpsRow(row);
        else
            builder_.AddCameraRow(row, trigger);
    }

    ByteInput& input_;
    const StopCheck& stop_;
    // By role: the latest readable definition of CAM, TRIG and GPS.
    std::array<TextType, static_cast<size_t>(DataFlashRole::Unreadable) + 1> types_{};
    DataFlashEventBuilder builder_;
};

} // namespace

FlightLogEvents ReadDataFlashText(ByteInput& input, const StopCheck& stop) {
    return DataFlashTextReader(input, stop).Read();
}
