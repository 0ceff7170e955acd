/*
 * Lets libexiv2 parse an image held in memory and takes the embedded thumbnail and the orientation
 * from the same EXIF data. Empty input, or an exception once libexiv2 has been prepared, gives a
 * default result instead of an error.
 */
#include "ExifThumbnail.h"

#include "Libexiv2.h"

#include <exiv2/exiv2.hpp>

namespace {

int OrientationIn(const Exiv2::ExifData& exif) {
    const auto found = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (found == exif.end() || found->count() == 0)
        return 1;
#if EXIV2_TEST_VERSION(0, 28, 0)
    const auto value = found->toInt64();
#else
    const auto value = found->toLong();
#endif
    // A value outside 1 to 8, such as 0 or 9, counts as 1, just as a missing tag does.
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

std::vector<unsigned char> ThumbnailIn(const Exiv2::ExifData& exif) {
    const Exiv2::DataBuf thumbnail = Exiv2::ExifThumbC(exif).copy();
#if EXIV2_TEST_VERSION(0, 28, 0)
    const unsigned char* bytes = thumbnail.c_data();
    const auto size = thumbnail.size();
#else
    const unsigned char* bytes = thumbnail.pData_;
    const auto size = thumbnail.size_;
#endif
    if (bytes == nullptr || size <= 0)
        return {};
    // The bytes are copied, since the DataBuf frees its own on return.
    return {bytes, bytes + size};
}

} // namespace

ExifThumbnail ReadExifThumbnail(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size == 0)
        return {};
    PrepareLibexiv2();
    try {
        auto image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
        if (image.get() == nullptr)
            return {};
        image->readMetadata();
        // This refers into the image, which must therefore outlive both reads below.
        const Exiv2::ExifData& exif = image->exifData();
        return {ThumbnailIn(exif), OrientationIn(exif)};
    } catch (...) {
        return {};
    }
}
