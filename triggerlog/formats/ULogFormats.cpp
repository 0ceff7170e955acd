/*
 * Keeps message definitions as text and works out from them where a field lies in a payload and
 * how to read it. Add stores a definition under its name; FieldOf walks the stored text, adding up
 * sizes until it meets the field asked for. SizeOfType and SizeOfFormat call each other to size
 * nested formats and keep the results in sizeCache_, which Add empties. ULogNumber and ULogInteger
 * then read the value without a bounds check, so the caller must first compare the field's End()
 * with the payload size.
 */
#include "ULogFormats.h"

#include <charconv>
#include <cstring>
#include <optional>

namespace {

// Real logs define a few hundred formats in some 100 KB; more is a hostile file.
constexpr std::uint64_t kMostHeldBytes = 16 << 20;
// No data message is larger, so no type that is can be read.
constexpr std::uint64_t kLargestType = 1 << 20;
// Together with kLargestType this keeps size times count below 2^36, so the 64-bit sums cannot
// overflow.
constexpr std::uint32_t kLargestArray = 65535;
// Deeper nesting exists in no real log and would only spend the stack.
constexpr int kDeepestNesting = 32;
// Kept apart from 0, which is the size of a format without fields.
constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};

struct ScalarName {
    std::string_view name;
    ULogType type;
};
constexpr ScalarName kScalars[] = {
    {"int8_t", ULogType::Int8},     {"uint8_t", ULogType::UInt8},   {"int16_t", ULogType::Int16},
    {"uint16_t", ULogType::UInt16}, {"int32_t", ULogType::Int32},   {"uint32_t", ULogType::UInt32},
    {"int64_t", ULogType::Int64},   {"uint64_t", ULogType::UInt64}, {"float", ULogType::Float},
    {"double", ULogType::Double},   {"bool", ULogType::Bool},       {"char", ULogType::Char},
};

// Absent here means only that the name is no scalar; the callers then look it up as a nested
// format.
ULogType ScalarTypeNamed(std::string_view name) {
    for (const ScalarName& scalar : kScalars)
        if (scalar.name == name)
            return scalar.type;
    return ULogType::Absent;
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// "type[n] name" taken apart; count 1 without brackets.
struct FieldText {
    std::string_view type;
    std::uint32_t count = 1;
    std::string_view name;
};

// "uint8_t[11] pad" gives type "uint8_t", count 11 and name "pad". The first blank ends the type,
// so the brackets cannot hold one; an entry without a blank gives nothing.
std::optional<FieldText> ParseField(std::string_view text) {
    text = Trimmed(text);
    const size_t space = text.find_first_of(" \t");
    if (space == std::string_view::npos)
        return std::nullopt;
    FieldText field;
    field.name = Trimmed(text.substr(space));
    std::string_view type = text.substr(0, space);
    const size_t bracket = type.find('[');
    if (bracket != std::string_view::npos) {
        // This also keeps the length below from wrapping: in "float[" the last character is the
        // bracket itself, so parsing ends here.
        if (type.back() != ']')
            return std::nullopt;
        const std::string_view digits = type.substr(bracket + 1, type.size() - bracket - 2);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), field.count);
        // from_chars stops at the first character that is no digit, so end must be checked too:
        // "4x" is refused, as is an empty "[]". A count of 0 passes and takes no room.
        if (error != std::errc{} || end != digits.data() + digits.size() ||
            field.count > kLargestArray)
            return std::nullopt;
        type = type.substr(0, bracket);
    }
    field.type = type;
    return field;
}

// Calls visit(FieldText) for each field in order, until it returns false.
template <typename Visit> void ForEachField(std::string_view fields, Visit visit) {
    while (!fields.empty()) {
        const size_t semicolon = fields.find(';');
        const std::string_view entry = fields.substr(0, semicolon);
        fields =
            semicolon == std::string_view::npos ? std::string_view{} : fields.substr(semicolon + 1);
        // Blank entries, such as one after a trailing semicolon, are passed over. One that cannot
        // be parsed reaches visit as nullopt, and both callers stop there, since no later offset
        // could be known.
        if (Trimmed(entry).empty())
            continue;
        if (!visit(ParseField(entry)))
            return;
    }
}

template <typename T> T Load(const unsigned char* bytes) {
    T value;
    // Copied rather than cast, because a field may lie at an address not aligned for its type.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

std::uint32_t ULogScalarSize(ULogType type) {
    switch (type) {
    case ULogType::Int8:
    case ULogType::UInt8:
    case ULogType::Bool:
    case ULogType::Char:
        return 1;
    case ULogType::Int16:
    case ULogType::UInt16:
        return 2;
    case ULogType::Int32:
    case ULogType::UInt32:
    case ULogType::Float:
        return 4;
    case ULogType::Int64:
    case ULogType::UInt64:
    case ULogType::Double:
        return 8;
    case ULogType::Absent:
    case ULogType::Nested:
        break;
    }
    return 0;
}

std::uint64_t ULogField::End() const {
    // A nested field has scalar size 0, so its end is just its offset.
    return std::uint64_t{offset} + std::uint64_t{ULogScalarSize(type)} * count;
}

double ULogNumber(const unsigned char* payload, const ULogField& field, std::uint32_t index) {
    const unsigned char* at = payload + field.offset + ULogScalarSize(field.type) * index;
    // The files are little-endian, as every machine this runs on.
    switch (field.type) {
    case ULogType::Float:
        return Load<float>(at);
    case ULogType::Double:
        return Load<double>(at);
    case ULogType::Int8:
        return Load<std::int8_t>(at);
    case ULogType::UInt8:
    case ULogType::Bool:
    case ULogType::Char:
        return Load<std::uint8_t>(at);
    case ULogType::Int16:
        return Load<std::int16_t>(at);
    case ULogType::UInt16:
        return Load<std::uint16_t>(at);
    case ULogType::Int32:
        return Load<std::int32_t>(at);
    case ULogType::UInt32:
        return Load<std::uint32_t>(at);
    case ULogType::Int64:
        // A double holds whole numbers exactly only up to 2^53; ULogInteger reads the 64-bit types
        // without that loss.
        return static_cast<double>(Load<std::int64_t>(at));
    case ULogType::UInt64:
        return static_cast<double>(Load<std::uint64_t>(at));
    case ULogType::Absent:
    case ULogType::Nested:
        break;
    }
    return 0;
}

std::int64_t ULogInteger(const unsigned char* payload, const ULogField& field) {
    const unsigned char* at = payload + field.offset;
    switch (field.type) {
    case ULogType::Int64:
        return Load<std::int64_t>(at);
    case ULogType::UInt64: {
        const std::uint64_t value = Load<std::uint64_t>(at);
        // Values beyond the signed range become INT64_MAX instead of turning negative.
        return value > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                             : static_cast<std::int64_t>(value);
    }
    case ULogType::Float:
    case ULogType::Double:
        return 0;
    default:
        // What is left has at most 32 bits, so the way through double is exact. Absent and Nested
        // give 0.
        return static_cast<std::int64_t>(ULogNumber(payload, field));
    }
}

bool ULogFormats::Add(std::string_view definition) {
    const size_t colon = definition.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    // heldBytes_ only grows: a definition that replaces another is counted in full as well, so the
    // limit covers all text accepted.
    if (heldBytes_ + definition.size() > kMostHeldBytes)
        return false;
    heldBytes_ += definition.size();
    fieldsByFormat_[std::string(definition.substr(0, colon))] =
        std::string(definition.substr(colon + 1));
    // A new definition can change the size of formats that nest it, including those cached as
    // unknown because it was missing.
    sizeCache_.clear();
    return true;
}

std::uint64_t ULogFormats::SizeOfType(std::string_view type, int depth) const {
    const ULogType scalar = ScalarTypeNamed(type);
    return scalar != ULogType::Absent ? ULogScalarSize(scalar) : SizeOfFormat(type, depth + 1);
}

std::uint64_t ULogFormats::SizeOfFormat(std::string_view format, int depth) const {
    // Depth grows by one with each nested format, which bounds the recursion even for a long chain
    // without a cycle.
    if (depth > kDeepestNesting)
        return kUnknownSize;
    std::string name(format);
    // Each format's size is worked out once: a file nesting wide formats in one
    // another would otherwise cost exponential time. The mark set first makes a
    // cycle come back as unknown.
    if (const auto cached = sizeCache_.find(name); cached != sizeCache_.end())
        return cached->second;
    const auto definition = fieldsByFormat_.find(name);
    if (definition == fieldsByFormat_.end())
        return kUnknownSize;
    sizeCache_[name] = kUnknownSize;
    std::uint64_t size = 0;
    ForEachField(definition->second, [&](const std::optional<FieldText>& field) {
        const std::uint64_t one = field ? SizeOfType(field->type, depth) : kUnknownSize;
        // Fields lie one after another without padding: "float[4] q;uint8_t r" gives 16 + 1 = 17.
        // One unknown field makes the whole format unknown.
        if (one == kUnknownSize || (size += one * field->count) > kLargestType) {
            size = kUnknownSize;
            return false;
        }
        return true;
    });
    sizeCache_[name] = size;
    return size;
}

ULogField ULogFormats::FieldOf(std::string_view format, std::string_view fieldName) const {
    const auto definition = fieldsByFormat_.find(std::string(format));
    if (definition == fieldsByFormat_.end())
        return {};
    ULogField found;
    std::uint64_t offset = 0;
    ForEachField(definition->second, [&](const std::optional<FieldText>& field) {
        if (!field)
            return false;
        // The name is checked before the field's size is added, so offset is still its start, and
        // later fields do not matter. In "uint64_t a;uint32_t b;double c", c lies at 12.
        if (field->name == fieldName) {
            const ULogType scalar = ScalarTypeNamed(field->type);
            // A nested field is reported only if its own format can be sized; otherwise found
            // stays Absent.
            const bool known =
                scalar != ULogType::Absent || SizeOfFormat(field->type, 1) != kUnknownSize;
            if (known)
                found = {static_cast<std::uint32_t>(offset),
                         scalar != ULogType::Absent ? scalar : ULogType::Nested, field->count};
            return false;
        }
        const std::uint64_t one = SizeOfType(field->type, 0);
        // The limit also ensures that the offset fits the 32 bits it is stored in.
        if (one == kUnknownSize || (offset += one * field->count) > kLargestType)
            return false;
        return true;
    });
    return found;
}
