#include "FieldHelpers.h"

#include <algorithm>

int FieldCount(std::string_view line, char separator) {
    if (line.empty())
        return 0;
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
    return line.substr(start, end == std::string_view::npos ? line.size() - start : end - start);
}
