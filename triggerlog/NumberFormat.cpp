/*
 * Reads numbers from log text and writes them back in one general format. The parsers trim blanks,
 * drop a plus sign and then accept the whole text or nothing. The formatter rounds to 15 digits,
 * strips trailing zeros and picks fixed or scientific notation. For plain decimals a second route
 * reaches the same text by looking at the characters alone, and answers NotPlain where the value
 * has to go through a double.
 */
#include "NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// from_chars takes no "+"; the usual number readers do.
std::string_view DropPlus(std::string_view text) {
    // A plus before another sign stays, so that "+-5" is refused by from_chars rather than read as
    // -5. A lone "+" stays as well and fails there.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<int32_t> ParseInt32(std::string_view text) {
    text = DropPlus(TrimBlanks(text));
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses leftovers such as "12abc" or "3.0"; a value outside 32 bits comes back
    // as an error from from_chars.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> ParseDouble(std::string_view text) {
    text = DropPlus(TrimBlanks(text));
    // Only digits, point, sign and exponent: rules out "inf", "nan" and hex forms.
    for (char c : text)
        if (!IsDigit(c) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
            return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value,
                                              std::chars_format::general);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

size_t FormatGeneralTo(double value, char* out) {
    // Negative zero also compares equal to 0, so it loses its sign here. Infinities and NaN are
    // written as "0" too.
    if (value == 0 || !std::isfinite(value)) {
        out[0] = '0';
        return 1;
    }
    // Round to 15 significant digits first; the exponent after rounding decides
    // between fixed and scientific notation. No allocation: a log of a million
    // numbers formats each once.
    char scientific[40];
    // Precision 14 means one digit before the point and 14 after it, 15 in all. For 1234.5 the
    // text is "1.23450000000000e+03", which yields the digits "12345" and the exponent 3.
    const char* const end = std::to_chars(scientific, scientific + sizeof scientific, value,
                                          std::chars_format::scientific, 14)
                                .ptr;
    const char* const e = std::find(static_cast<const char*>(scientific), end, 'e');
    char digits[16];
    size_t count = 0;
    for (const char* c = scientific; c != e; ++c)
        if (IsDigit(*c))
            digits[count++] = *c;
    while (count > 1 && digits[count - 1] == '0')
        --count;
    int exponent = 0;
    // from_chars refuses a leading plus, so it is stepped over; a minus is left for it to read.
    std::from_chars(e + 1 + (e[1] == '+'), end, exponent);

    char* o = out;
    if (scientific[0] == '-')
        *o++ = '-';
    const auto put = [&o](const char* from, size_t n) { o = std::copy_n(from, n, o); };
    // The exponent is the one after rounding: 999999999999999.9 rounds up to 1e+15 and is written
    // "1E15". The longest results, with sign, 15 digits and exponent or leading zeros, take 22
    // characters and fit kGeneralTextMax.
    if (exponent < -5 || exponent >= 15) {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            put(digits + 1, count - 1);
        }
        *o++ = 'E';
        o = std::to_chars(o, o + 8, exponent).ptr;
    } else if (exponent < 0) {
        *o++ = '0';
        *o++ = '.';
        // 0.00012 has exponent -4 and digits "12", so three zeros go between the point and the
        // digits.
        o = std::fill_n(o, -exponent - 1, '0');
        put(digits, count);
    } else {
        const size_t intDigits = static_cast<size_t>(exponent) + 1;
        // The stripped zeros of a whole number are put back: 1200 has digits "12" and four integer
        // places, so two zeros follow.
        if (count <= intDigits) {
            put(digits, count);
            o = std::fill_n(o, intDigits - count, '0');
        } else {
            put(digits, intDigits);
            *o++ = '.';
            put(digits + intDigits, count - intDigits);
        }
    }
    return static_cast<size_t>(o - out);
}

std::string FormatGeneral(double value) {
    char text[kGeneralTextMax];
    return std::string(text, FormatGeneralTo(value, text));
}

PlainDecimal GeneralFormatOfPlainDecimal(std::string_view text, std::string& out) {
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    const size_t intStart = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    const std::string_view rawInteger = text.substr(intStart, i - intStart);
    const bool hasPoint = i < text.size() && text[i] == '.';
    std::string_view rawFraction;
    if (hasPoint) {
        const size_t fracStart = ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        rawFraction = text.substr(fracStart, i - fracStart);
    }
    // Either side of the point may be missing, as in "5." or ".5", but not both. A plus, a blank
    // or an exponent stops the scan early and ends here.
    if (i != text.size() || (rawInteger.empty() && rawFraction.empty()))
        return PlainDecimal::NotPlain;
    std::string_view integer = rawInteger;
    std::string_view fraction = rawFraction;
    // Zeros that carry no value are cut from the views before digits are counted: "007.50" leaves
    // "7" and "5", and later becomes "7.5".
    while (!integer.empty() && integer.front() == '0')
        integer.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);

    // With no integer part, zeros after the point are not significant digits. "0.0000123" has four
    // of them and three digits, so it stays plain.
    if (integer.empty()) {
        size_t leadingZeros = 0;
        while (leadingZeros < fraction.size() && fraction[leadingZeros] == '0')
            ++leadingZeros;
        // Below 0.00001 the format turns scientific.
        if (!fraction.empty() && (leadingZeros > 4 || fraction.size() - leadingZeros > 15))
            return PlainDecimal::NotPlain;
    } else if (integer.size() + fraction.size() > 15) {
        return PlainDecimal::NotPlain;
    }

    if (integer.empty() && fraction.empty()) {
        // "-0", "0.00" and "00" all become "0", as FormatGeneralTo writes zero.
        if (text == "0")
            return PlainDecimal::AlreadyGeneral;
        out = "0";
        return PlainDecimal::Tidied;
    }
    // Most numbers of a log are written this way already: no copy is made.
    const bool integerKept =
        integer.empty() ? rawInteger == "0" : integer.size() == rawInteger.size();
    // The point must be there exactly when a fraction remains. In "5." no fraction digit was cut,
    // yet the point has to go.
    const bool fractionKept =
        fraction.size() == rawFraction.size() && hasPoint == !fraction.empty();
    if (integerKept && fractionKept)
        return PlainDecimal::AlreadyGeneral;
    out.clear();
    if (negative)
        out += '-';
    if (integer.empty())
        out += '0';
    else
        out.append(integer);
    if (!fraction.empty()) {
        out += '.';
        out.append(fraction);
    }
    return PlainDecimal::Tidied;
}

bool IsPlainInt32(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const size_t digits = text.size() - i;
    if (digits == 0 || digits > 10 || (digits > 1 && text[i] == '0'))
        return false;
    if (text == "-0")
        return false;
    for (size_t k = i; k < text.size(); ++k)
        if (!IsDigit(text[k]))
            return false;
    // Nine digits always fit in 32 bits, so only ten need the parser: "-2147483648" passes and
    // "2147483648" does not.
    return digits < 10 || ParseInt32(text).has_value();
}
