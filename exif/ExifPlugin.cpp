// The two exports the program looks up in its EXIF plugin. Nothing may leave
// them as an exception: a damaged file reads as "no date".

#include "ExifDate.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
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

double DateIn(Exiv2::Image& image) {
    image.readMetadata();
    const Exiv2::ExifData& exif = image.exifData();
    for (const DateTag& tag : kDateTags) {
        if (const auto value =
                ExifDateValue(TagText(exif, tag.date), TagText(exif, tag.subSeconds)))
            return *value;
    }
    return kNoDate;
}

double DateInFile(const char* path) {
    auto image = Exiv2::ImageFactory::open(std::string(path));
    return image.get() == nullptr ? kNoDate : DateIn(*image);
}

// A JPEG's metadata comes before its image data, normally within its first few
// dozen kilobytes. Reading them in one go spares libexiv2's three opens of the
// file and its seeks, most of the cost per photo.
constexpr size_t kHeadBytes = 128 * 1024;

// One byte past the head tells whether the file goes on. The buffer is kept
// from photo to photo and not cleared, as every read overwrites it.
struct FileHead {
    std::unique_ptr<Exiv2::byte[]> bytes{new Exiv2::byte[kHeadBytes + 1]};
    size_t size = 0;
    bool whole = false; // the file ends within the head
};

bool ReadHead(const char* path, FileHead& head) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    std::setvbuf(file, nullptr, _IONBF, 0);
    const size_t got = std::fread(head.bytes.get(), 1, kHeadBytes + 1, file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    head.whole = got <= kHeadBytes;
    head.size = std::min(got, kHeadBytes);
    return !failed && head.size > 0;
}

// The date from the head alone, where that gives what the whole file gives: a
// head that is the whole file, or a JPEG whose metadata the head holds to its
// end (libexiv2 throws when a JPEG's metadata runs past the data it is given).
std::optional<double> DateInHead(const char* path) {
    thread_local FileHead head;
    if (!ReadHead(path, head))
        return std::nullopt;
    const auto size = static_cast<long>(head.size);
    if (!head.whole &&
        Exiv2::ImageFactory::getType(head.bytes.get(), size) != Exiv2::ImageType::jpeg)
        return std::nullopt;
    try {
        auto image = Exiv2::ImageFactory::open(head.bytes.get(), size);
        return image.get() == nullptr ? kNoDate : DateIn(*image);
    } catch (...) {
        if (head.whole)
            throw;
        return std::nullopt;
    }
}

double ReadDate(const char* path) {
    // Damaged files are expected here; libexiv2 must not write to the console.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    if (const auto date = DateInHead(path))
        return *date;
    return DateInFile(path);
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
