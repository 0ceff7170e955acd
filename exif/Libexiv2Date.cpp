#include "Libexiv2Date.h"

#include "CaptureTimeTags.h"
#include "ExifDate.h"
#include "Libexiv2.h"

#include <exiv2/exiv2.hpp>

#include <array>
#include <cstdio>
#include <vector>

namespace {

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

std::string TagText(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key) {
    const auto found = exif.findKey(key);
    return found == exif.end() ? std::string() : found->toString();
}

bool IsJpeg(const unsigned char* data, std::size_t size) {
    return size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
}

bool IsTiff(const unsigned char* data, std::size_t size) {
    return size >= 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                         (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42));
}

// A JPEG of nothing but an EXIF block holding the TIFF structure; empty when it
// does not fit one segment.
std::vector<unsigned char> JpegOfExifBlock(const unsigned char* tiff, std::size_t size) {
    const std::size_t length = 2 + 6 + size;
    if (length > 0xFFFF)
        return {};
    std::vector<unsigned char> jpeg{0xFF, 0xD8, 0xFF, 0xE1, static_cast<unsigned char>(length >> 8),
                                    static_cast<unsigned char>(length & 0xFF),
                                    'E', 'x', 'i', 'f', 0, 0};
    jpeg.insert(jpeg.end(), tiff, tiff + size);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

std::string Shown(const std::optional<double>& value) {
    if (!value)
        return "no date";
    char text[40];
    std::snprintf(text, sizeof text, "%.10f", *value);
    return text;
}

} // namespace

Libexiv2Date ReadDateWithLibexiv2(const unsigned char* data, std::size_t size) {
    PrepareLibexiv2();
    Libexiv2Date read;
    try {
        auto image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
        if (image.get() == nullptr)
            return read;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        for (const DateKeys& tag : DateTags()) {
            read.value = ExifDateValue(TagText(exif, tag.date), TagText(exif, tag.subSeconds));
            if (read.value)
                break;
        }
    } catch (...) {
        read = {true, std::nullopt};
    }
    return read;
}

std::string CaptureTimeDisagreement(const unsigned char* data, std::size_t size) {
    const CaptureTimeTags tags = FindCaptureTimeTags(data, size);
    const std::optional<double> ours = CaptureTimeFrom(data, tags);
    if (!IsJpeg(data, size) && !IsTiff(data, size))
        return ours ? "a date from neither a JPEG nor a TIFF: " + Shown(ours) : std::string();
    const Libexiv2Date reference = ReadDateWithLibexiv2(data, size);
    if (!reference.failed) {
        if (ours == reference.value)
            return {};
        return "reader " + Shown(ours) + ", libexiv2 " + Shown(reference.value);
    }
    if (!ours)
        return {};
    const std::vector<unsigned char> block =
        JpegOfExifBlock(data + tags.tiffOffset, tags.tiffSize);
    if (block.empty())
        return {};
    const Libexiv2Date alone = ReadDateWithLibexiv2(block.data(), block.size());
    if (alone.failed || alone.value == ours)
        return {};
    return "reader " + Shown(ours) + ", libexiv2 failed on the file and reads " +
           Shown(alone.value) + " from its EXIF block alone";
}
