#include "DataFlashSchema.h"
#include "FlightLogReaders.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "DataFlash records are little-endian and loaded as they lie");

namespace {

// A record's Length is one byte, header included.
constexpr size_t kLongestRecord = 255;
constexpr std::uint64_t kBytesBetweenStopChecks = 4 << 20;

// FMT body: Type, Length, Name[4], Format[16], Columns[64].
constexpr size_t kFormatTypeAt = 3;
constexpr size_t kFormatLengthAt = 4;
constexpr size_t kFormatNameAt = 5;
constexpr size_t kFormatFormatAt = 9;
constexpr size_t kFormatColumnsAt = 25;

template <typename T> T Load(const unsigned char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

double HalfFloat(std::uint16_t bits) {
    const int exponent = (bits >> 10) & 0x1F;
    const int mantissa = bits & 0x3FF;
    const double sign = (bits & 0x8000) ? -1.0 : 1.0;
    if (exponent == 0x1F)
        return kNoValue;
    if (exponent == 0)
        return sign * std::ldexp(mantissa, -24);
    return sign * std::ldexp(mantissa + 1024, exponent - 25);
}

double FiniteOrNone(double value) {
    return std::isfinite(value) ? value : kNoValue;
}

// A field's value in the units the log means: c, C, e, E hold hundredths, L
// degrees times 1e7. Division by the whole power of ten gives the decimal's
// nearest double, as the text form would read.
double ValueAt(const unsigned char* record, const DataFlashRowLayout::Slot& slot) {
    const unsigned char* at = record + slot.offset;
    switch (slot.format) {
    case 'b':
        return Load<std::int8_t>(at);
    case 'B':
    case 'M':
        return Load<std::uint8_t>(at);
    case 'h':
        return Load<std::int16_t>(at);
    case 'H':
        return Load<std::uint16_t>(at);
    case 'i':
        return Load<std::int32_t>(at);
    case 'I':
        return Load<std::uint32_t>(at);
    case 'q':
        return static_cast<double>(Load<std::int64_t>(at));
    case 'Q':
        return static_cast<double>(Load<std::uint64_t>(at));
    case 'f':
        return FloatAsDecimal(Load<float>(at));
    case 'd':
        return FiniteOrNone(Load<double>(at));
    case 'g':
        return HalfFloat(Load<std::uint16_t>(at));
    case 'c':
        return Load<std::int16_t>(at) / 100.0;
    case 'C':
        return Load<std::uint16_t>(at) / 100.0;
    case 'e':
        return Load<std::int32_t>(at) / 100.0;
    case 'E':
        return Load<std::uint32_t>(at) / 100.0;
    case 'L':
        return Load<std::int32_t>(at) / 1e7;
    default:
        return kNoValue;
    }
}

DataFlashRow RowOf(const unsigned char* record, const DataFlashRowLayout& layout) {
    DataFlashRow row = DataFlashEmptyRow(layout);
    for (size_t column = 0; column < layout.columnSlots.size(); ++column)
        if (layout.columnSlots[column].format != 0)
            row.values[column] = ValueAt(record, layout.columnSlots[column]);
    return row;
}

std::string_view TextAt(const unsigned char* record, size_t at, size_t size) {
    return {reinterpret_cast<const char*>(record + at), size};
}

class DataFlashBinaryReader {
public:
    DataFlashBinaryReader(ByteInput& input, const StopCheck& stop) : input_(input), stop_(stop) {
        SetType(kDataFlashFormatType, DataFlashRole::Format, kDataFlashFormatLength);
    }

    FlightLogEvents Read() {
        const size_t longest = std::min(kLongestRecord, input_.Window());
        std::uint64_t nextStopCheck = 0;
        for (;;) {
            if (input_.Offset() >= nextStopCheck) {
                nextStopCheck = input_.Offset() + kBytesBetweenStopChecks;
                if (stop_ && stop_())
                    throw TriggerLogStopped();
            }
            const size_t visible = input_.Fill(longest);
            if (visible < kDataFlashHeaderSize)
                break;
            // A record of an undefined type, or one the input's end cuts off,
            // cannot be told from damage.
            const unsigned char* const at = input_.Cursor();
            if (!IsHeader(at) || lengths_[at[2]] > visible) {
                SkipToNextSync();
                continue;
            }
            if (skipped_ != 0) {
                builder_.AddDamagedBytes(skipped_);
                skipped_ = 0;
            }
            input_.Advance(ReadRecordsInView(visible, longest));
        }
        // What follows the last record is padding or a cut-off record: no damage.
        return builder_.Finish();
    }

private:
    // A3 95 and a defined type (its length not 0).
    bool IsHeader(const unsigned char* at) const {
        return at[0] == kDataFlashSync1 && at[1] == kDataFlashSync2 && lengths_[at[2]] != 0;
    }

    // The records from the cursor on, the first known to be whole, as long as
    // one follows another and the longest fits in view; returns their bytes.
    // The hot loop: a record the events do not need costs a table look-up.
    // Logs hold long runs of one type (IMU, batch samples): within a run a
    // record is known by one comparison of its three header bytes, and the
    // next record's place is known before they are loaded, so the CPU runs
    // ahead on the branch instead of waiting for load after load.
    size_t ReadRecordsInView(size_t visible, size_t longest) {
        const unsigned char* const start = input_.Cursor();
        const unsigned char* const end = start + visible;
        const unsigned char* record = start;
        std::uint32_t runHeader = kNoRun;
        size_t runLength = 0;
        do {
            const std::uint32_t header = HeaderBytes(record);
            if (header == runHeader) [[likely]] {
                // Four at a time where four more are in view: their loads do
                // not wait on each other, and the loop's own steps count once.
                while (static_cast<size_t>(end - record) >= 4 * runLength + longest &&
                       FourMoreOfRun(record, runHeader, runLength))
                    record += 4 * runLength;
                record += runLength;
                continue;
            }
            if (record != start && !IsHeader(record))
                break;
            const std::uint8_t id = record[2];
            if (roles_[id] == DataFlashRole::None) {
                runHeader = header;
                runLength = lengths_[id];
                record += runLength;
            } else {
                runHeader = kNoRun; // an FMT may have redefined the run's type
                record += Take(record, static_cast<size_t>(end - record));
            }
        } while (static_cast<size_t>(end - record) >= longest);
        return static_cast<size_t>(record - start);
    }

    // A3 95 and the type, as one number; no record's header is kNoRun.
    static std::uint32_t HeaderBytes(const unsigned char* record) {
        return record[0] | record[1] << 8 | record[2] << 16;
    }
    static constexpr std::uint32_t kNoRun = 0xFFFFFFFF;

    // The same in one load, where four bytes are in view.
    static std::uint32_t HeaderWord(const unsigned char* record) {
        if constexpr (std::endian::native != std::endian::little)
            return HeaderBytes(record);
        std::uint32_t word;
        std::memcpy(&word, record, sizeof word);
        return word & 0xFFFFFF;
    }

    // Whether the four records after one of the run (all in view) belong to it.
    static bool FourMoreOfRun(const unsigned char* record, std::uint32_t runHeader,
                              size_t runLength) {
        // One test of all four: no branch each.
        return ((HeaderWord(record + runLength) ^ runHeader) |
                (HeaderWord(record + 2 * runLength) ^ runHeader) |
                (HeaderWord(record + 3 * runLength) ^ runHeader) |
                (HeaderWord(record + 4 * runLength) ^ runHeader)) == 0;
    }

    // Reads a record the events need; returns its length.
    size_t Take(const unsigned char* record, size_t visible) {
        const std::uint8_t id = record[2];
        const DataFlashRowLayout& layout = layouts_[id];
        switch (roles_[id]) {
        case DataFlashRole::Format:
            Define(record);
            break;
        case DataFlashRole::Camera:
            builder_.AddCameraRow(RowOf(record, layout), false);
            break;
        case DataFlashRole::Trigger:
            builder_.AddCameraRow(RowOf(record, layout), true);
            break;
        case DataFlashRole::Gps:
            builder_.AddGpsRow(RowOf(record, layout));
            break;
        case DataFlashRole::Unreadable:
            return LengthOfUnreadable(declaredLengths_[id], record, visible);
        case DataFlashRole::None:
            break;
        }
        return lengths_[id];
    }

    // A type whose FMT does not add up may still declare its length right (a
    // newer format character); where no record follows at that length, the
    // next 0xA3 is taken instead. Either way this is no damage of the log.
    static size_t LengthOfUnreadable(size_t declared, const unsigned char* record, size_t visible) {
        const bool atEnd = declared == visible;
        const bool recordFollows = declared + 2 <= visible && record[declared] == kDataFlashSync1 &&
                                   record[declared + 1] == kDataFlashSync2;
        return atEnd || recordFollows ? declared : DistanceToNextSync(record, visible);
    }

    void Define(const unsigned char* record) {
        const std::uint8_t id = record[kFormatTypeAt];
        // The FMT record's own layout is fixed; redefining it would lose the thread.
        if (id == kDataFlashFormatType)
            return;
        const DataFlashType type =
            DataFlashTypeOf(TextAt(record, kFormatNameAt, 4), TextAt(record, kFormatFormatAt, 16),
                            TextAt(record, kFormatColumnsAt, 64), record[kFormatLengthAt]);
        if (type.role != DataFlashRole::None && !type.readable)
            builder_.AddUnreadableFormat();
        if (type.readable)
            SetType(id, type.role, type.length);
        else
            SetType(id, DataFlashRole::Unreadable, type.length);
        layouts_[id] = type.layout;
    }

    void SetType(std::uint8_t id, DataFlashRole role, int length) {
        roles_[id] = role;
        // An unreadable type's records are taken for their header alone, which
        // is always in view, and their length is worked out then.
        lengths_[id] = static_cast<std::uint8_t>(
            role == DataFlashRole::Unreadable ? kDataFlashHeaderSize : length);
        declaredLengths_[id] = static_cast<std::uint8_t>(std::max(length, kDataFlashHeaderSize));
    }

    // From the byte at from to the next 0xA3 in view, or to the end of the view.
    static size_t DistanceToNextSync(const unsigned char* from, size_t visible) {
        const void* next =
            visible > 1 ? std::memchr(from + 1, kDataFlashSync1, visible - 1) : nullptr;
        return next ? static_cast<size_t>(static_cast<const unsigned char*>(next) - from) : visible;
    }

    void SkipToNextSync() {
        const size_t step = DistanceToNextSync(input_.Cursor(), input_.Visible());
        skipped_ += step;
        input_.Advance(step);
    }

    ByteInput& input_;
    const StopCheck& stop_;
    // By type id; a length of 0 marks a type no FMT defined.
    std::array<std::uint8_t, 256> lengths_{};
    std::array<DataFlashRole, 256> roles_{};
    std::array<std::uint8_t, 256> declaredLengths_{};
    std::array<DataFlashRowLayout, 256> layouts_{};
    DataFlashEventBuilder builder_;
    std::uint64_t skipped_ = 0; // bytes passed over since the last record
};

} // namespace

FlightLogEvents ReadDataFlashBinary(ByteInput& input, const StopCheck& stop) {
    return DataFlashBinaryReader(input, stop).Read();
}
