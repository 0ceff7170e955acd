#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Where the capture-time tags of a JPEG's (or a TIFF's) EXIF block lie in the
// bytes read of a photo. Plain C++ over a byte buffer: it reads nothing but
// the two directories that hold these tags (IFD0 and the Exif IFD), never the
// maker note, IFD1 or any other, and never outside the buffer.

// One tag's value as the file stores it.
struct ExifTagValue {
    bool present = false;
    uint16_t type = 0;   // the TIFF type (2 = ASCII)
    uint32_t count = 0;  // as the entry says
    size_t offset = 0;   // of the value in the buffer
    size_t size = 0;     // bytes of it inside the buffer (cut at its end)
};

// A date tag and the tag with its sub-second digits.
struct ExifDateTag {
    ExifTagValue date;
    ExifTagValue subSeconds;
};

struct CaptureTimeTags {
    // In the order they count: DateTimeOriginal, DateTimeDigitized, IFD0's
    // DateTime, each with its sub-second tag.
    std::array<ExifDateTag, 3> dates;
    bool bigEndian = false;
    // The EXIF block runs past the bytes given: this many from the start of
    // the buffer hold it. 0 when the bytes given are enough.
    size_t bytesNeeded = 0;
    // The bytes are not a JPEG or TIFF whose metadata could be read (no SOI or
    // TIFF header, a broken segment before the EXIF block).
    bool unreadable = false;
};

CaptureTimeTags FindCaptureTimeTags(const unsigned char* data, size_t size);
