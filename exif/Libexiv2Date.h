#pragma once

#include "CaptureTimeTags.h"

#include <cstddef>
#include <optional>
#include <string>

// The capture time as libexiv2 reads it from a photo's bytes: the reference
// the plugin's own reader (CaptureTimeTags.h) is held against in the tests and
// the fuzzer. Never throws.
struct Libexiv2Date {
    bool failed = false;          // libexiv2 could not read the bytes as a whole
    std::optional<double> value;  // days since 1899-12-30
};
Libexiv2Date ReadDateWithLibexiv2(const unsigned char* data, std::size_t size);

// Empty when the plugin's reader reads the bytes as libexiv2 does; else what
// differs. They agree when both give the same date or both none. Where
// libexiv2 fails on the whole file (a broken segment after the EXIF block, a
// damaged maker note), the reader may still give the date libexiv2 reads from
// the EXIF block alone. Only JPEG and TIFF are compared; of any other format
// the reader must give no date.
std::string CaptureTimeDisagreement(const unsigned char* data, std::size_t size);

// The position as libexiv2 reads it from a photo's GPS tags (the first of each
// tag), by the rules of PositionFrom. Never throws.
struct Libexiv2Position {
    bool failed = false;
    std::optional<PhotoPosition> value;
};
Libexiv2Position ReadPositionWithLibexiv2(const unsigned char* data, std::size_t size);

// As CaptureTimeDisagreement, of the position PositionOf reads.
std::string PhotoPositionDisagreement(const unsigned char* data, std::size_t size);
