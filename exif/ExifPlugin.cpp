// The two exports the program looks up in its EXIF plugin. Nothing may leave
// them as an exception: a damaged file reads as "no date".

#include "ExifDate.h"

#include <exiv2/exiv2.hpp>

#include <array>
#include <string>

#if defined(_WIN32)
#define EXIF_EXPORT extern "C" __declspec(dllexport)
#else
#define EXIF_EXPORT extern "C" __attribute__((visibility("default")))
#endif
#if defined(_WIN32) && !defined(_WIN64)
#define EXIF_CALL __cdecl
#else
#define EXIF_CALL
#endif

namespace {

constexpr double kNoDate = -700000;

struct DateTag {
    const char* date;
    const char* subSeconds;
};

// The moment the shutter opened first; the others are for cameras that leave it out.
constexpr std::array<DateTag, 3> kDateTags{{
    {"Exif.Photo.DateTimeOriginal", "Exif.Photo.SubSecTimeOriginal"},
    {"Exif.Photo.DateTimeDigitized", "Exif.Photo.SubSecTimeDigitized"},
    {"Exif.Image.DateTime", "Exif.Photo.SubSecTime"},
}};

std::string TagText(const Exiv2::ExifData& exif, const char* key) {
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? std::string() : found->toString();
}

double ReadDate(const char* path) {
    // Damaged files are expected here; libexiv2 must not write to the console.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    auto image = Exiv2::ImageFactory::open(std::string(path));
    if (image.get() == nullptr)
        return kNoDate;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    for (const DateTag& tag : kDateTags) {
        if (const auto value =
                ExifDateValue(TagText(exif, tag.date), TagText(exif, tag.subSeconds)))
            return *value;
    }
    return kNoDate;
}

} // namespace

EXIF_EXPORT int EXIF_CALL Exif_DLL_Version() {
    return 1;
}

EXIF_EXPORT double EXIF_CALL Exif_ReadDate(const char* path) {
    if (path == nullptr)
        return kNoDate;
    try {
        return ReadDate(path);
    } catch (...) {
        return kNoDate;
    }
}
