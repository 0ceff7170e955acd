/*
 * Splits a line into fields by scanning for the separator and trims text at both ends; the
 * string_view results point into the caller's text, which must outlive them.
 */
#include "FieldHelpers.h"

#include <algorithm>

int FieldCount(std::string_view line, char separator) {
    if (line.empty())
        return 0;
    // An empty field counts too: "a;;b" has 3 fields, and "a;" has 2.
    return static_cast<int>(std::count(line.begin(), line.end(), separator)) + 1;
}

std::string_view FieldAt(int n, std::string_view line, char separator) {
    if (n < 1)
        return {};
    size_t start = 0;
    for (int field = 1; field < n; ++field) {
        const size_t next = line.find(separator, start);
        if (next == std::string_view::npos)
            return {};
        start = next + 1;
    }
    const size_t end = line.find(separator, start);
    // After a trailing separator start equals the line's size, which substr accepts, giving an
    // empty last field.
    return line.substr(start, end == std::string_view::npos ? line.size() - start : end - start);
}

std::string_view TrimControl(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.remove_suffix(1);
    return text;
}

QString TrimControl(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}
