/*
 * Reads a photo's capture time and GPS position through libexiv2 and compares them with what the
 * project's own tag reader finds in the same bytes. Both values take one path: ReadWithLibexiv2
 * opens the bytes and hands their EXIF data to a callback, then DisagreementOf sets the result
 * against the reader's and puts a difference into words. An empty text means agreement. The same
 * CaptureTimeTags serve twice, for the reader's value and for finding the EXIF block when libexiv2
 * fails on the whole file.
 */
#include "Libexiv2Date.h"

#include "CaptureTimeTags.h"
#include "ExifDate.h"
#include "Libexiv2.h"

#include <exiv2/exiv2.hpp>

#include <array>
#include <cstdio>
#include <vector>

namespace {

// A date tag with the tag that holds its fraction of a second, paired so that a fraction is not
// joined to another tag's date.
struct DateKeys {
    Exiv2::ExifKey date;
    Exiv2::ExifKey subSeconds;
};

// The moment the shutter opened first; the others are for cameras that leave it
// out. Made once: making a key looks its tag up by name.
const std::array<DateKeys, 3>& DateTags() {
    static const std::array<DateKeys, 3> tags{{
        {Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"),
         Exiv2::ExifKey("Exif.Photo.SubSecTimeOriginal")},
        {Exiv2::ExifKey("Exif.Photo.DateTimeDigitized"),
         Exiv2::ExifKey("Exif.Photo.SubSecTimeDigitized")},
        {Exiv2::ExifKey("Exif.Image.DateTime"), Exiv2::ExifKey("Exif.Photo.SubSecTime")},
    }};
    return tags;
}

// A missing tag and an empty one both give empty text, so callers need not tell them apart.
std::string TagText(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key) {
    const auto found = exif.findKey(key);
    return found == exif.end() ? std::string() : found->toString();
}

bool IsJpeg(const unsigned char* data, std::size_t size) {
    return size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
}

// The number 42 after the byte order mark is stored in that order: 2A 00 after "II", 00 2A after
// "MM". The size is tested first, so shorter input is not read.
bool IsTiff(const unsigned char* data, std::size_t size) {
    return size >= 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                         (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42));
}

// A JPEG of nothing but an EXIF block holding the TIFF structure; empty when it
// does not fit one segment.
std::vector<unsigned char> JpegOfExifBlock(const unsigned char* tiff, std::size_t size) {
    // The segment's length counts its own two bytes and the six of "Exif\0\0", but not the marker
    // FF E1. A structure of 1000 bytes gives 1008, written high byte first as 03 F0. The largest
    // that fits is 65527 bytes.
    const std::size_t length = 2 + 6 + size;
    if (length > 0xFFFF)
        return {};
    std::vector<unsigned char> jpeg{0xFF,
                                    0xD8,
                                    0xFF,
                                    0xE1,
                                    static_cast<unsigned char>(length >> 8),
                                    static_cast<unsigned char>(length & 0xFF),
                                    'E',
                                    'x',
                                    'i',
                                    'f',
                                    0,
                                    0};
    jpeg.insert(jpeg.end(), tiff, tiff + size);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

// Ten decimals of a day are about 9 microseconds, so times a millisecond apart print differently.
std::string Shown(const std::optional<double>& value) {
    if (!value)
        return "no date";
    char text[40];
    std::snprintf(text, sizeof text, "%.10f", *value);
    return text;
}

// What libexiv2 reads from the bytes' EXIF data; failed when it cannot read them.
template <typename Read, typename FromExif>
Read ReadWithLibexiv2(const unsigned char* data, std::size_t size, FromExif fromExif) {
    PrepareLibexiv2();
    Read read;
    try {
        auto image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
        // No image counts as nothing read, not as a failure: failed stays false and the value
        // empty.
        if (image.get() == nullptr)
            return read;
        image->readMetadata();
        // The callback runs inside the try block, so an exception while it decodes a tag also
        // counts as a failed reading.
        read.value = fromExif(image->exifData());
    } catch (...) {
        read = {true, std::nullopt};
    }
    return read;
}

// The first pair that ExifDateValue accepts wins; a missing or unreadable date moves on to the
// next pair.
std::optional<double> DateWithLibexiv2(const Exiv2::ExifData& exif) {
    for (const DateKeys& tag : DateTags())
        if (auto value = ExifDateValue(TagText(exif, tag.date), TagText(exif, tag.subSeconds)))
            return value;
    return std::nullopt;
}

std::string Shown(const std::optional<PhotoPosition>& position) {
    if (!position)
        return "no position";
    char text[120];
    std::snprintf(text, sizeof text, "%.9f, %.9f", position->latitude, position->longitude);
    std::string shown = text;
    if (position->altitude) {
        std::snprintf(text, sizeof text, ", %.4f m", *position->altitude);
        shown += text;
    }
    return shown;
}

// Whether the reader reads the bytes as libexiv2 does (see
// CaptureTimeDisagreement); readReference is libexiv2's reading of any bytes.
template <typename Value, typename ReadReference>
std::string DisagreementOf(const unsigned char* data, std::size_t size, const Value& ours,
                           const CaptureTimeTags& tags, ReadReference readReference,
                           const char* what) {
    // Here libexiv2 is not asked at all: any value from the reader is a disagreement in itself.
    if (!IsJpeg(data, size) && !IsTiff(data, size))
        return ours ? std::string("a ") + what + " from neither a JPEG nor a TIFF: " + Shown(ours)
                    : std::string();
    const auto reference = readReference(data, size);
    if (!reference.failed) {
        // No tolerance is added: two empty values agree, an empty and a full one do not. Values
        // that differ by less than Shown prints are still reported, with the same digits on both
        // sides.
        if (ours == reference.value)
            return {};
        return "reader " + Shown(ours) + ", libexiv2 " + Shown(reference.value);
    }
    if (!ours)
        return {};
    // Wrapping the block in a JPEG of its own leaves out whatever else in the file made libexiv2
    // fail.
    const std::vector<unsigned char> block = JpegOfExifBlock(data + tags.tiffOffset, tags.tiffSize);
    if (block.empty())
        return {};
    const auto alone = readReference(block.data(), block.size());
    // Only a reading that succeeds and differs is reported. A block too long to wrap, or one
    // libexiv2 fails on again, leaves nothing to compare with.
    if (alone.failed || alone.value == ours)
        return {};
    return "reader " + Shown(ours) + ", libexiv2 failed on the file and reads " +
           Shown(alone.value) + " from its EXIF block alone";
}

struct PositionKeys {
    Exiv2::ExifKey latitudeRef{"Exif.GPSInfo.GPSLatitudeRef"};
    Exiv2::ExifKey latitude{"Exif.GPSInfo.GPSLatitude"};
    Exiv2::ExifKey longitudeRef{"Exif.GPSInfo.GPSLongitudeRef"};
    Exiv2::ExifKey longitude{"Exif.GPSInfo.GPSLongitude"};
    Exiv2::ExifKey altitudeRef{"Exif.GPSInfo.GPSAltitudeRef"};
    Exiv2::ExifKey altitude{"Exif.GPSInfo.GPSAltitude"};
};

// Null unless the tag is there, holds unsigned rationals and has at least the fewest asked for, so
// callers may index that many. The pointer leads into exif and must not outlive it.
const Exiv2::URationalValue* Rationals(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key,
                                       long fewest) {
    const auto found = exif.findKey(key);
    if (found == exif.end() || found->typeId() != Exiv2::unsignedRational ||
        found->count() < fewest)
        return nullptr;
    return dynamic_cast<const Exiv2::URationalValue*>(&found->value());
}

// Takes the first letter of the reference tag and three fractions for degrees, minutes and
// seconds, such as 33/1, 51/1 and 2442/100. They are copied undivided, so a zero denominator
// reaches AngleDegrees as it stands.
std::optional<GpsAngle> AngleWithLibexiv2(const Exiv2::ExifData& exif, const Exiv2::ExifKey& refKey,
                                          const Exiv2::ExifKey& valueKey) {
    const Exiv2::URationalValue* value = Rationals(exif, valueKey, 3);
    const auto ref = exif.findKey(refKey);
    if (value == nullptr || ref == exif.end() || ref->typeId() != Exiv2::asciiString)
        return std::nullopt;
    const std::string refText = ref->toString();
    if (refText.empty())
        return std::nullopt;
    GpsAngle angle;
    angle.ref = refText[0];
    for (size_t i = 0; i < 3; ++i) {
        angle.numerators[i] = value->value_[i].first;
        angle.denominators[i] = value->value_[i].second;
    }
    return angle;
}

std::optional<PhotoPosition> PositionWithLibexiv2(const Exiv2::ExifData& exif) {
    static const PositionKeys keys;
    const auto latitude = AngleWithLibexiv2(exif, keys.latitudeRef, keys.latitude);
    const auto longitude = AngleWithLibexiv2(exif, keys.longitudeRef, keys.longitude);
    const auto north = latitude ? AngleDegrees(*latitude, true) : std::nullopt;
    const auto east = longitude ? AngleDegrees(*longitude, false) : std::nullopt;
    // Latitude and longitude count only together; a missing altitude leaves the position valid.
    if (!north || !east)
        return std::nullopt;
    PhotoPosition position{*north, *east, std::nullopt};
    if (const Exiv2::URationalValue* altitude = Rationals(exif, keys.altitude, 1)) {
        const auto ref = exif.findKey(keys.altitudeRef);
        // Only a byte of value 1 means below sea level; a missing reference or one of another type
        // counts as above. An altitude of 25/10 with reference 1 goes to AltitudeMetres as 25, 10
        // and true.
        const bool below = ref != exif.end() && ref->typeId() == Exiv2::unsignedByte &&
                           ref->count() >= 1 && ref->toLong(0) == 1;
        position.altitude =
            AltitudeMetres(altitude->value_[0].first, altitude->value_[0].second, below);
    }
    return position;
}

} // namespace

Libexiv2Date ReadDateWithLibexiv2(const unsigned char* data, std::size_t size) {
    return ReadWithLibexiv2<Libexiv2Date>(data, size, DateWithLibexiv2);
}

std::string CaptureTimeDisagreement(const unsigned char* data, std::size_t size) {
    const CaptureTimeTags tags = FindCaptureTimeTags(data, size);
    return DisagreementOf(data, size, CaptureTimeFrom(data, tags), tags, ReadDateWithLibexiv2,
                          "date");
}

Libexiv2Position ReadPositionWithLibexiv2(const unsigned char* data, std::size_t size) {
    return ReadWithLibexiv2<Libexiv2Position>(data, size, PositionWithLibexiv2);
}

std::string PhotoPositionDisagreement(const unsigned char* data, std::size_t size) {
    // The size is given twice because the bytes held are the whole file, so there is nothing
    // further for the reader to ask for.
    const CaptureTimeTags tags = FindPhotoTags(data, size, size, true);
    return DisagreementOf(data, size, PositionFrom(data, tags), tags, ReadPositionWithLibexiv2,
                          "position");
}
