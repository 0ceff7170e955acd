// The exports the program looks up in its EXIF plugin. Nothing may leave them as
// an exception: a damaged file reads as "no date".

#include "ExifDate.h"
#include "Libexiv2.h"

#include <exiv2/exiv2.hpp>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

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

double DateIn(Exiv2::Image& image) {
    image.readMetadata();
    const Exiv2::ExifData& exif = image.exifData();
    for (const DateKeys& tag : DateTags()) {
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

// The buffer is kept from photo to photo and not cleared, as every read
// overwrites it.
struct FileHead {
    std::unique_ptr<Exiv2::byte[]> bytes{new Exiv2::byte[kHeadBytes]};
    size_t size = 0;
};

// Up to kHeadBytes from the start of the file, in a single read where the
// system allows (a short read is no proof of the end here: see DateInHead).
bool ReadHead(const char* path, FileHead& head) {
#if defined(_WIN32)
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    std::setvbuf(file, nullptr, _IONBF, 0);
    head.size = std::fread(head.bytes.get(), 1, kHeadBytes, file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed && head.size > 0;
#else
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    const ssize_t got = read(file, head.bytes.get(), kHeadBytes);
    close(file);
    head.size = got > 0 ? static_cast<size_t>(got) : 0;
    return head.size > 0;
#endif
}

// The date from the head of a JPEG alone. libexiv2 throws when a JPEG's
// metadata runs past the data it is given, so a date read from the head is the
// one the whole file gives; other kinds of file, and a JPEG whose metadata the
// head does not hold, are read from the file itself.
std::optional<double> DateInHead(const char* path) {
    thread_local FileHead head;
    if (!ReadHead(path, head))
        return std::nullopt;
    const auto size = static_cast<long>(head.size);
    if (Exiv2::ImageFactory::getType(head.bytes.get(), size) != Exiv2::ImageType::jpeg)
        return std::nullopt;
    try {
        auto image = Exiv2::ImageFactory::open(head.bytes.get(), size);
        return image.get() == nullptr ? kNoDate : DateIn(*image);
    } catch (...) {
        return std::nullopt;
    }
}

double ReadDate(const char* path) {
    PrepareLibexiv2();
    if (const auto date = DateInHead(path))
        return *date;
    return DateInFile(path);
}

} // namespace

EXIF_EXPORT int EXIF_CALL Exif_DLL_Version() {
    return 1;
}

// Exif_ReadDate may run on several threads at once.
EXIF_EXPORT int EXIF_CALL Exif_ThreadSafe() {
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
