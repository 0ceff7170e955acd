#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// The message formats a ULog defines in its F records ("name:type field;..."),
// and where a named field lies in a data message of one of them.

enum class ULogType : std::uint8_t {
    Absent, // no such field, or one whose place cannot be worked out
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Float,
    Double,
    Bool,
    Char,
    Nested, // another format
};

// One field of a data message: its offset into the payload (after msg_id), its
// scalar type and how many of them lie there (arrays).
struct ULogField {
    std::uint32_t offset = 0;
    ULogType type = ULogType::Absent;
    std::uint32_t count = 0;

    bool Present() const { return type != ULogType::Absent; }
    bool IsNumber() const { return Present() && type != ULogType::Nested; }
    // Offset plus size: how much of a payload the field needs.
    std::uint64_t End() const;
};

// Bytes of one value of a scalar type; 0 for Absent and Nested.
std::uint32_t ULogScalarSize(ULogType type);

// The value of element index (< field.count) of a number field; the payload must
// hold field.End() bytes.
double ULogNumber(const unsigned char* payload, const ULogField& field, std::uint32_t index = 0);
// The same as a whole number; 0 for a floating-point field.
std::int64_t ULogInteger(const unsigned char* payload, const ULogField& field);

class ULogFormats {
public:
    // Keeps an F record's text; a later one of the same name replaces it. False
    // when it names no format, or when the formats already held would grow
    // beyond what any real log defines.
    bool Add(std::string_view definition);

    // The top-level field of that name in the format: Absent when the format or
    // the field is missing, or when a type before it (or its own) is unknown,
    // nested too deep or in a cycle.
    ULogField FieldOf(std::string_view format, std::string_view field) const;

private:
    // Bytes of one value of a type named in a field; 0 when it cannot be known.
    std::uint64_t SizeOfType(std::string_view type, int depth) const;
    std::uint64_t SizeOfFormat(std::string_view format, int depth) const;

    std::unordered_map<std::string, std::string> fieldsByFormat_;
    // Sizes of nested formats already worked out.
    mutable std::unordered_map<std::string, std::uint64_t> sizeCache_;
    std::uint64_t heldBytes_ = 0;
};
