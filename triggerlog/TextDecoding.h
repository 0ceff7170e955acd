#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

// Decodes the bytes of a text file to UTF-8: a UTF-8, UTF-16 LE or UTF-16 BE
// byte-order mark selects that encoding (and is dropped), otherwise the bytes are
// in the system's code page.
std::string DecodeTextBytes(std::string bytes);

// Bytes below 0x80 only: text that reads the same in UTF-8, Latin-1 and every
// code page the system may use.
inline bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Calls f(line) for each line of UTF-8 text. Lines end at CR, LF or CR LF; a
// break at the very end adds no empty line. Returns false as soon as f does.
template <typename F> bool ForEachLine(const std::string& text, F&& f) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // Two searches the library runs many bytes at a time beat one by hand.
        const char* q =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (q == nullptr)
            q = end;
        if (const void* cr = std::memchr(p, '\r', static_cast<size_t>(q - p)))
            q = static_cast<const char*>(cr);
        if (!f(p, static_cast<size_t>(q - p)))
            return false;
        if (q < end && *q == '\r' && q + 1 < end && q[1] == '\n')
            ++q;
        p = q + 1;
    }
    return true;
}
