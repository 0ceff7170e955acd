// The exports the program looks up in its EXIF plugin. Nothing may leave them as
// an exception: a damaged file reads as "no date".

#include "ExifDate.h"
#include "Libexiv2.h"

#include <exiv2/exiv2.hpp>

#if !defined(_WIN32)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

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

// A JPEG's metadata comes before its image data, normally within its first few
// dozen kilobytes, so one read of the head usually holds it. A camera that puts
// a large preview or maker note first may need more, but never more than
// kMostHeadBytes: past that a file is read no further, whatever it claims, so a
// huge or endless file costs a bounded read.
constexpr size_t kHeadBytes = 128 * 1024;
constexpr size_t kMostHeadBytes = 4 * 1024 * 1024;

// The buffer is kept from photo to photo and not cleared, as every read
// overwrites it.
struct FileHead {
    std::vector<Exiv2::byte> bytes;
    size_t size = 0;
};

#if defined(_WIN32)
bool ReadHead(const char* path, size_t most, FileHead& head) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    std::setvbuf(file, nullptr, _IONBF, 0);
    head.bytes.resize(std::max(head.bytes.size(), most));
    head.size = std::fread(head.bytes.data(), 1, most, file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed && head.size > 0;
}
#else
// Only a regular file is read: a FIFO or a device could block or never end. It
// is opened without blocking and its type checked on the open file, so a photo
// swapped for a FIFO between listing and reading cannot hold the run.
bool ReadHead(const char* path, size_t most, FileHead& head) {
    const int file = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0)
        return false;
    struct stat status {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(file);
        return false;
    }
    head.bytes.resize(std::max(head.bytes.size(), most));
    head.size = 0;
    while (head.size < most) {
        const ssize_t got = read(file, head.bytes.data() + head.size, most - head.size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        head.size += static_cast<size_t>(got);
    }
    close(file);
    return head.size > 0;
}
#endif

// The date from the head of a file. libexiv2 throws when a JPEG's metadata runs
// past the data it is given, so a date read from the head is the one the whole
// file gives; a head that does not hold the metadata is read once more, up to
// the bound.
double ReadDate(const char* path) {
    PrepareLibexiv2();
    thread_local FileHead head;
    for (const size_t most : {kHeadBytes, kMostHeadBytes}) {
        if (!ReadHead(path, most, head))
            return kNoDate;
        try {
            auto image = Exiv2::ImageFactory::open(head.bytes.data(), static_cast<long>(head.size));
            return image.get() == nullptr ? kNoDate : DateIn(*image);
        } catch (...) {
            if (head.size < most)
                return kNoDate; // the whole file was read
        }
    }
    return kNoDate;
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
