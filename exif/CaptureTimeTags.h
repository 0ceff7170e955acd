#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// A photo's capture time read from its bytes: where the capture-time tags of a
// JPEG's (or a TIFF's) EXIF block lie, and the date they give. Plain C++ over a
// byte buffer: it reads nothing but the two directories that hold these tags
// (IFD0 and the Exif IFD), never the maker note, IFD1 or any other, never
// outside the buffer, and with no recursion.
//
// It reads the tags as libexiv2 0.27 does, so that a date is the one libexiv2
// gives: the same JPEG segments are walked to the first APP1 "Exif" (libexiv2
// stops early at the same broken segments), a directory of more than 256
// entries counts as empty, a value that reaches past the EXIF block as empty,
// the first of several equal tags counts, and each value is taken as the text
// libexiv2 would write for it. Where libexiv2 fails on a whole file for a
// reason outside the EXIF block's date tags (a broken segment after it, a
// damaged maker note, a bad ICC profile), this reader still gives the date.
// Not followed: Photoshop segments (libexiv2 counts them among the six kinds
// of segment it looks for) and directories below those IFD0 points to.

// One tag's value as the file stores it.
struct ExifTagValue {
    bool present = false;
    uint16_t type = 0;  // the TIFF type (2 = ASCII)
    size_t count = 0;   // elements held (0 when the value lies outside the block)
    size_t offset = 0;  // of the value in the buffer
    size_t size = 0;    // bytes
};

// A date tag and the tag with its sub-second digits.
struct ExifDateTag {
    ExifTagValue date;
    ExifTagValue subSeconds;
};

// The GPS tags of a photo's position.
struct GpsPositionTags {
    ExifTagValue latitudeRef;
    ExifTagValue latitude;
    ExifTagValue longitudeRef;
    ExifTagValue longitude;
    ExifTagValue altitudeRef;
    ExifTagValue altitude;
};

struct CaptureTimeTags {
    // In the order they count: DateTimeOriginal, DateTimeDigitized, IFD0's
    // DateTime, each with its sub-second tag.
    std::array<ExifDateTag, 3> dates;
    // Found only when asked for (FindPhotoTags).
    GpsPositionTags position;
    bool bigEndian = false;
    // Where the TIFF structure (a JPEG's EXIF block after "Exif\0\0") lies in
    // the buffer; size 0: none found.
    size_t tiffOffset = 0;
    size_t tiffSize = 0;
    // What is to be read lies past the bytes held: the first this many bytes
    // of the file are needed (at most the file's size). 0 when the bytes held
    // are enough; the tags are then all found.
    size_t bytesNeeded = 0;
};

// The tags of a file of `total` bytes, of which the buffer holds the first
// `held`. Only the bytes read are needed in the buffer: the JPEG segments
// before the EXIF block are skipped by their lengths, checked against the
// file's size, and of the EXIF block only the two directories and the tags'
// values are read.
CaptureTimeTags FindCaptureTimeTags(const unsigned char* data, size_t held, size_t total);
// The same with the whole file in the buffer.
CaptureTimeTags FindCaptureTimeTags(const unsigned char* data, size_t size);

// The same, and the GPS IFD's position tags too when withPosition: libexiv2
// reads the directory of IFD0's first GPS pointer, and that of the Exif IFD
// pointer's second, as the GPS IFD; the first value of a tag counts.
CaptureTimeTags FindPhotoTags(const unsigned char* data, size_t held, size_t total,
                              bool withPosition);

// The capture time in days since 1899-12-30, from the first tag pair that gives
// a valid date (ExifDateValue's rules). None when no pair does, or when more
// bytes were needed to find the tags.
std::optional<double> CaptureTimeFrom(const unsigned char* data, const CaptureTimeTags& tags);

// Both in one: the capture time of a photo's bytes.
std::optional<double> CaptureTimeOf(const unsigned char* data, size_t size);

// Where a photo was taken, from its GPS tags.
struct PhotoPosition {
    double latitude = 0;            // degrees, north positive
    double longitude = 0;           // degrees, east positive
    std::optional<double> altitude; // metres, below sea level negative
    bool operator==(const PhotoPosition&) const = default;
};

// Degrees, minutes and seconds as unsigned rationals, and the reference
// letter (the first character of the ref tag's text).
struct GpsAngle {
    std::array<uint32_t, 3> numerators{};
    std::array<uint32_t, 3> denominators{};
    char ref = 0;
};

// The rules a position is made by, shared with the libexiv2 reference so that
// both differ only in where they find the tags: latitude and longitude need
// three unsigned rationals, no zero denominator, a ref N/S and E/W and at most
// 90 and 180 degrees; the altitude an unsigned rational with a nonzero
// denominator, below sea level when its ref (a BYTE) is 1.
std::optional<double> AngleDegrees(const GpsAngle& angle, bool latitude);
std::optional<double> AltitudeMetres(uint32_t numerator, uint32_t denominator, bool belowSeaLevel);

// The position from tags found with withPosition; none when latitude or
// longitude is missing or breaks the rules above, or more bytes were needed.
std::optional<PhotoPosition> PositionFrom(const unsigned char* data, const CaptureTimeTags& tags);

// Both in one: the position of a photo's bytes.
std::optional<PhotoPosition> PositionOf(const unsigned char* data, size_t size);
