/*
 * Steps from marker to marker by the segments' own lengths, without looking into their contents,
 * until the start of scan. Wherever the bytes run out, the default NeedMore is returned, and a
 * further call starts again from the first byte.
 */
#include "JpegHead.h"

namespace {

constexpr unsigned char kMarkerStart = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;

// Markers that stand alone, without a length: restarts and TEM.
bool IsStandalone(unsigned char marker) {
    return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01;
}

} // namespace

JpegHeadEnd FindJpegHeadEnd(const unsigned char* data, std::size_t size) {
    if (size < 2)
        return {};
    if (data[0] != kMarkerStart || data[1] != kStartOfImage)
        return {JpegHeadState::Malformed, 0};
    std::size_t pos = 2;
    for (;;) {
        if (pos >= size)
            return {};
        if (data[pos] != kMarkerStart)
            return {JpegHeadState::Malformed, 0};
        // Any marker may be preceded by fill bytes.
        while (pos + 1 < size && data[pos + 1] == kMarkerStart)
            ++pos;
        if (pos + 1 >= size)
            return {};
        const unsigned char marker = data[pos + 1];
        // pos is at the 0xFF directly before the marker, past any fill bytes.
        if (marker == kStartOfScan)
            return {JpegHeadState::Found, pos};
        if (marker == kEndOfImage || marker == kStartOfImage || marker == 0x00)
            return {JpegHeadState::Malformed, 0};
        if (IsStandalone(marker)) {
            pos += 2;
            continue;
        }
        if (pos + 4 > size)
            return {};
        // The big-endian length counts its own two bytes: 00 10 is 16, so pos moves on by 18. A
        // pos beyond size is caught at the top of the loop.
        const std::size_t length = (std::size_t{data[pos + 2]} << 8) | data[pos + 3];
        if (length < 2)
            return {JpegHeadState::Malformed, 0};
        pos += 2 + length;
    }
}
