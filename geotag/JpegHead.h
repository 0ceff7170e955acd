#pragma once

#include <cstddef>

// Where a JPEG's metadata ends: the offset of its start-of-scan marker. Every
// byte from there on is image data that a geotagged copy takes over unchanged.
enum class JpegHeadState {
    Found,     // sosOffset holds the offset
    NeedMore,  // well formed so far; the bytes end before the image data starts
    Malformed, // not a JPEG, or a segment that cannot be walked over
};

struct JpegHeadEnd {
    JpegHeadState state = JpegHeadState::NeedMore;
    std::size_t sosOffset = 0;
};

// Walks the segments from the start-of-image marker up to the start of scan.
JpegHeadEnd FindJpegHeadEnd(const unsigned char* data, std::size_t size);
