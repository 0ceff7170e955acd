#include "GeotagCopy.h"

#include "AtomicCopy.h"
#include "GeotagError.h"
#include "JpegHead.h"
#include "Libexiv2.h"

#include <QFile>
#include <QFileInfo>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Heads are read in growing steps until the start of scan; past this size a
// photo is taken for damaged (EXIF, XMP and ICC segments of real cameras stay
// far below). The first step holds the heads of most cameras' photos.
constexpr std::size_t kFirstHeadRead = 64 * 1024;
constexpr std::size_t kLargestHead = 64 * 1024 * 1024;

// A scan header and the end of image after the head make a JPEG that libexiv2
// accepts without the image data, which it would only copy along.
constexpr unsigned char kStandInImage[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01,
                                           0x00, 0x00, 0x3F, 0x00, 0xFF, 0xD9};

[[noreturn]] void Unreadable(const SourcePhoto& photo, const std::string& why) {
    throw GeotagError("Cannot read the photo " + photo.Path() + ": " + why, false);
}

// The bytes up to the start of scan, with the stand-in image after them. The
// reads go to memory left as it is: only the head is kept.
std::vector<unsigned char> HeadOf(const SourcePhoto& photo, std::size_t& sosOffset) {
    std::size_t capacity = kFirstHeadRead;
    auto bytes = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    std::size_t size = 0;
    for (;;) {
        const std::size_t got = photo.ReadAt(size, bytes.get() + size, capacity - size);
        size += got;
        const JpegHeadEnd end = FindJpegHeadEnd(bytes.get(), size);
        if (end.state == JpegHeadState::Found) {
            sosOffset = end.sosOffset;
            std::vector<unsigned char> head;
            head.reserve(sosOffset + sizeof kStandInImage);
            head.insert(head.end(), bytes.get(), bytes.get() + sosOffset);
            head.insert(head.end(), std::begin(kStandInImage), std::end(kStandInImage));
            return head;
        }
        if (end.state == JpegHeadState::Malformed || size < capacity || capacity >= kLargestHead)
            Unreadable(photo, "not a JPEG image with image data");
        auto larger = std::make_unique_for_overwrite<unsigned char[]>(capacity * 4);
        std::copy(bytes.get(), bytes.get() + size, larger.get());
        bytes = std::move(larger);
        capacity *= 4;
    }
}

Exiv2::URationalValue Rationals(std::initializer_list<GpsRational> parts) {
    Exiv2::URationalValue value;
    for (const GpsRational& part : parts)
        value.value_.emplace_back(part.numerator, part.denominator);
    return value;
}

void Set(Exiv2::ExifData& exif, const char* key, const Exiv2::Value& value) {
    exif.add(Exiv2::ExifKey(key), &value);
}

// Values made by type and then read, so that an ASCII value ends in the NUL
// the standard counts (AsciiValue's constructor leaves it off).
void SetTyped(Exiv2::ExifData& exif, const char* key, Exiv2::TypeId type, const char* text) {
    const auto value = Exiv2::Value::create(type);
    value->read(text);
    Set(exif, key, *value);
}

void SetByte(Exiv2::ExifData& exif, const char* key, const char* text) {
    SetTyped(exif, key, Exiv2::unsignedByte, text);
}

void SetAscii(Exiv2::ExifData& exif, const char* key, const char* text) {
    SetTyped(exif, key, Exiv2::asciiString, text);
}

void SetAngle(Exiv2::ExifData& exif, const char* refKey, const char* ref, const char* key,
              double degrees) {
    SetAscii(exif, refKey, ref);
    const auto dms = DegreesMinutesSeconds(degrees);
    Set(exif, key, Rationals({dms[0], dms[1], dms[2]}));
}

// Removes the photo's own GPS tags; true when it had any.
bool EraseGpsTags(Exiv2::ExifData& exif) {
    bool had = false;
    for (auto it = exif.begin(); it != exif.end();) {
        if (it->groupName() == "GPSInfo") {
            it = exif.erase(it);
            had = true;
        } else {
            ++it;
        }
    }
    return had;
}

void SetGpsTags(Exiv2::ExifData& exif, const GpsFix& fix) {
    SetByte(exif, "Exif.GPSInfo.GPSVersionID", "2 3 0 0");
    SetAngle(exif, "Exif.GPSInfo.GPSLatitudeRef", fix.latitude < 0 ? "S" : "N",
             "Exif.GPSInfo.GPSLatitude", fix.latitude);
    SetAngle(exif, "Exif.GPSInfo.GPSLongitudeRef", fix.longitude < 0 ? "W" : "E",
             "Exif.GPSInfo.GPSLongitude", fix.longitude);
    if (fix.altitude) {
        SetByte(exif, "Exif.GPSInfo.GPSAltitudeRef", *fix.altitude < 0 ? "1" : "0");
        Set(exif, "Exif.GPSInfo.GPSAltitude", Rationals({AltitudeRational(*fix.altitude)}));
    }
    if (fix.heading) {
        SetAscii(exif, "Exif.GPSInfo.GPSImgDirectionRef", "T");
        Set(exif, "Exif.GPSInfo.GPSImgDirection", Rationals({HeadingRational(*fix.heading)}));
    }
    SetAscii(exif, "Exif.GPSInfo.GPSMapDatum", "WGS-84");
}

// The head rewritten with the fix; the stand-in image is cut off again.
std::vector<unsigned char> RewrittenHead(const SourcePhoto& photo, std::vector<unsigned char> head,
                                         const GpsFix& fix, bool& hadGpsTags) {
    PrepareLibexiv2();
    try {
        auto image = Exiv2::ImageFactory::open(head.data(), static_cast<long>(head.size()));
        if (image.get() == nullptr || image->mimeType() != "image/jpeg")
            Unreadable(photo, "not a JPEG image");
        image->readMetadata();
        hadGpsTags = EraseGpsTags(image->exifData());
        SetGpsTags(image->exifData(), fix);
        // The XMP packet goes back as it was read, not rebuilt from its values.
        image->writeXmpFromPacket(true);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        const unsigned char* written = io.mmap();
        const std::size_t size = static_cast<std::size_t>(io.size());
        const JpegHeadEnd end = FindJpegHeadEnd(written, size);
        if (end.state != JpegHeadState::Found)
            Unreadable(photo, "its metadata cannot be rewritten");
        std::vector<unsigned char> result(written, written + end.sosOffset);
        io.munmap();
        return result;
    } catch (const GeotagError&) {
        throw;
    } catch (const std::exception& error) {
        // libexiv2's errors and a failed allocation for a damaged segment alike.
        Unreadable(photo, error.what());
    }
}

std::string FileSystemName(const QString& path) {
#if defined(_WIN32)
    return path.toStdString(); // UTF-8, which the Windows form turns into UTF-16
#else
    return QFile::encodeName(path).toStdString();
#endif
}

// A photo's head with its GPS tags set, and the photo held open for the copy of
// its image data.
struct GeotaggedHead {
    std::unique_ptr<SourcePhoto> photo;
    std::vector<unsigned char> head;
    std::size_t sosOffset = 0;
    GeotagCopyOutcome outcome;
};

GeotaggedHead RewriteHead(const QString& photoPath, const GpsFix& fix) {
    GeotaggedHead result;
    result.photo = std::make_unique<SourcePhoto>(FileSystemName(photoPath));
    result.head = RewrittenHead(*result.photo, HeadOf(*result.photo, result.sosOffset), fix,
                                result.outcome.hadGpsTags);
    return result;
}

} // namespace

PendingCopy WritePendingCopy(const QString& photoPath, const GpsFix& fix,
                             const QString& targetFolder, const QString& name) {
    const GeotaggedHead head = RewriteHead(photoPath, fix);
    PendingCopy copy{
        std::make_unique<AtomicCopy>(FileSystemName(targetFolder), FileSystemName(name)),
        head.outcome};
    copy.file->Write(head.head.data(), head.head.size());
    copy.file->CopyRest(*head.photo, head.sosOffset);
    copy.file->TakeTimesOf(*head.photo);
    return copy;
}

GeotagCopyOutcome WriteGeotaggedCopy(const QString& photoPath, const QString& targetFolder,
                                     const GpsFix& fix) {
    const PendingCopy copy =
        WritePendingCopy(photoPath, fix, targetFolder, QFileInfo(photoPath).fileName());
    copy.file->Commit();
    return copy.outcome;
}
