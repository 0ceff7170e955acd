#include "NumberFormat.h"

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

std::string FormatGeneral(double value) {
    if (value == 0 || !std::isfinite(value))
        return "0";
    // Round to 15 significant digits first; the exponent after rounding decides
    // between fixed and scientific notation.
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, 14);
    const std::string_view scientific(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t ePos = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (char c : scientific.substr(0, ePos))
        if (IsDigit(c))
            digits += c;
    const int exponent = std::atoi(std::string(scientific.substr(ePos + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent < -5 || exponent >= 15) {
        out += digits.front();
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        const size_t intDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out += digits + std::string(intDigits - digits.size(), '0');
        } else {
            out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    }
    return out;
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
    if (i != text.size() || (rawInteger.empty() && rawFraction.empty()))
        return PlainDecimal::NotPlain;
    std::string_view integer = rawInteger;
    std::string_view fraction = rawFraction;
    while (!integer.empty() && integer.front() == '0')
        integer.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);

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
        if (text == "0")
            return PlainDecimal::AlreadyGeneral;
        out = "0";
        return PlainDecimal::Tidied;
    }
    // Most numbers of a log are written this way already: no copy is made.
    const bool integerKept =
        integer.empty() ? rawInteger == "0" : integer.size() == rawInteger.size();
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
    return digits < 10 || ParseInt32(text).has_value();
}
