#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Locale-independent number texts of the trigger log: "." is always the point.

// A whole number in plain decimal (optional sign, blanks around it allowed) that
// fits in 32 bits.
std::optional<int32_t> ParseInt32(std::string_view text);

// A decimal number with "." as the point and an optional exponent (optional sign,
// blanks around it allowed). No infinities, no NaN, no hexadecimal, no comma.
std::optional<double> ParseDouble(std::string_view text);

// The general number format: at most 15 significant digits, no trailing zeros,
// "." as the point, scientific ("1.5E-6", "1E20") only below 0.00001 or with more
// than 15 digits before the point.
std::string FormatGeneral(double value);
// The same into out, which holds kGeneralTextMax characters; returns how many
// it wrote (no terminating zero).
constexpr size_t kGeneralTextMax = 32;
size_t FormatGeneralTo(double value, char* out);

// The general format of a plain decimal ("-"? digits ("." digits)?) with at most
// 15 significant digits, worked out on the text alone: such a decimal survives
// the trip through a double unchanged, so only zeros and the sign need tidying.
// AlreadyGeneral: the text is its own general format; Tidied: out holds it;
// NotPlain (out unspecified): any other form, which needs FormatGeneral.
enum class PlainDecimal { NotPlain, AlreadyGeneral, Tidied };
PlainDecimal GeneralFormatOfPlainDecimal(std::string_view text, std::string& out);

// True when the text is already exactly the plain decimal of a 32-bit integer.
bool IsPlainInt32(std::string_view text);
