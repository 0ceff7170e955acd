#include "CaptureTimeTags.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kTagDateTime = 0x0132;
constexpr uint16_t kTagExifIfd = 0x8769;
constexpr uint16_t kTagDateTimeOriginal = 0x9003;
constexpr uint16_t kTagDateTimeDigitized = 0x9004;
constexpr uint16_t kTagSubSecTime = 0x9290;
constexpr uint16_t kTagSubSecTimeOriginal = 0x9291;
constexpr uint16_t kTagSubSecTimeDigitized = 0x9292;

constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeSignedLong = 9;
constexpr uint16_t kTypeIfd = 13;

constexpr unsigned char kMarkerApp1 = 0xE1;
constexpr unsigned char kMarkerSos = 0xDA;
constexpr unsigned char kMarkerEoi = 0xD9;

constexpr size_t kEntryBytes = 12;

// The bytes of the TIFF structure inside the buffer, read in its byte order.
class TiffBytes {
public:
    TiffBytes(const unsigned char* data, size_t size, bool bigEndian)
        : data_(data), size_(size), bigEndian_(bigEndian) {}

    size_t size() const { return size_; }
    bool Holds(size_t offset, size_t bytes) const {
        return offset <= size_ && bytes <= size_ - offset;
    }
    // Callers check Holds first.
    uint16_t U16(size_t at) const {
        return bigEndian_ ? static_cast<uint16_t>(data_[at] << 8 | data_[at + 1])
                          : static_cast<uint16_t>(data_[at + 1] << 8 | data_[at]);
    }
    uint32_t U32(size_t at) const {
        const uint32_t high = U16(bigEndian_ ? at : at + 2);
        const uint32_t low = U16(bigEndian_ ? at + 2 : at);
        return high << 16 | low;
    }

private:
    const unsigned char* data_;
    size_t size_;
    bool bigEndian_;
};

size_t TypeBytes(uint16_t type) {
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;   // BYTE ASCII SBYTE UNDEFINED
    case 3: case 8: return 2;                   // SHORT SSHORT
    case 4: case 9: case 11: case 13: return 4; // LONG SLONG FLOAT IFD
    case 5: case 10: case 12: return 8;         // RATIONAL SRATIONAL DOUBLE
    default: return 0;
    }
}

// Where the value of the entry at `entry` lies; values of up to four bytes sit
// in the entry itself. A value reaching past the buffer is cut at its end.
ExifTagValue ValueOf(const TiffBytes& tiff, size_t entry, size_t base) {
    ExifTagValue value;
    value.type = tiff.U16(entry + 2);
    value.count = tiff.U32(entry + 4);
    const size_t typeBytes = TypeBytes(value.type);
    if (typeBytes == 0)
        return value;
    value.present = true;
    const uint64_t bytes = uint64_t{value.count} * typeBytes;
    size_t at = entry + 8;
    if (bytes > 4) {
        const uint32_t offset = tiff.U32(entry + 8);
        if (offset >= tiff.size())
            return value; // present, but nothing of it inside
        at = offset;
    }
    value.offset = base + at;
    value.size = static_cast<size_t>(std::min<uint64_t>(bytes, tiff.size() - at));
    return value;
}

struct IfdScan {
    bool read = false;
    size_t exifIfd = 0;
    bool hasExifIfd = false;
};

// Notes the wanted tags of one directory into `tags`; `wanted` maps a tag to
// the value it fills.
template <typename Wanted>
IfdScan ScanIfd(const TiffBytes& tiff, size_t ifd, size_t base, Wanted&& wanted) {
    IfdScan scan;
    if (!tiff.Holds(ifd, 2))
        return scan;
    scan.read = true;
    const size_t entries = tiff.U16(ifd);
    for (size_t i = 0; i < entries; ++i) {
        const size_t entry = ifd + 2 + i * kEntryBytes;
        if (!tiff.Holds(entry, kEntryBytes))
            break;
        const uint16_t tag = tiff.U16(entry);
        if (tag == kTagExifIfd && !scan.hasExifIfd) {
            const uint16_t type = tiff.U16(entry + 2);
            if ((type == kTypeLong || type == kTypeSignedLong || type == kTypeIfd) &&
                tiff.U32(entry + 4) >= 1) {
                scan.exifIfd = tiff.U32(entry + 8);
                scan.hasExifIfd = true;
            }
            continue;
        }
        if (ExifTagValue* slot = wanted(tag); slot != nullptr && !slot->present)
            *slot = ValueOf(tiff, entry, base);
    }
    return scan;
}

void ReadTiff(const unsigned char* data, size_t size, size_t base, CaptureTimeTags& tags) {
    if (size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'))) {
        tags.unreadable = true;
        return;
    }
    tags.bigEndian = data[0] == 'M';
    const TiffBytes tiff(data, size, tags.bigEndian);
    if (tiff.U16(2) != 42) {
        tags.unreadable = true;
        return;
    }
    const size_t ifd0 = tiff.U32(4);
    auto& dates = tags.dates;
    const IfdScan scan = ScanIfd(tiff, ifd0, base, [&](uint16_t tag) -> ExifTagValue* {
        return tag == kTagDateTime ? &dates[2].date : nullptr;
    });
    if (!scan.hasExifIfd || scan.exifIfd == ifd0)
        return;
    ScanIfd(tiff, scan.exifIfd, base, [&](uint16_t tag) -> ExifTagValue* {
        switch (tag) {
        case kTagDateTimeOriginal: return &dates[0].date;
        case kTagSubSecTimeOriginal: return &dates[0].subSeconds;
        case kTagDateTimeDigitized: return &dates[1].date;
        case kTagSubSecTimeDigitized: return &dates[1].subSeconds;
        case kTagSubSecTime: return &dates[2].subSeconds;
        default: return nullptr;
        }
    });
}

bool IsTiffHeader(const unsigned char* data, size_t size) {
    return size >= 4 && ((std::memcmp(data, "II*\0", 4) == 0) || std::memcmp(data, "MM\0*", 4) == 0);
}

// Walks a JPEG's segments to its APP1 "Exif" payload; stops at the image data.
void ReadJpeg(const unsigned char* data, size_t size, CaptureTimeTags& tags) {
    size_t at = 2;
    while (true) {
        // Markers may be preceded by any number of fill bytes 0xFF.
        while (at < size && data[at] != 0xFF)
            ++at;
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at + 3 > size) {
            tags.bytesNeeded = at + 3;
            return;
        }
        const unsigned char marker = data[at];
        if (marker == kMarkerSos || marker == kMarkerEoi)
            return;
        const size_t length = static_cast<size_t>(data[at + 1] << 8 | data[at + 2]);
        if (length < 2) {
            tags.unreadable = true;
            return;
        }
        const size_t payload = at + 3;
        const size_t end = at + 1 + length;
        if (marker == kMarkerApp1 && length >= 8 && payload + 6 <= size &&
            std::memcmp(data + payload, "Exif\0\0", 6) == 0) {
            if (end > size) {
                tags.bytesNeeded = end;
                return;
            }
            ReadTiff(data + payload + 6, end - payload - 6, payload + 6, tags);
            return;
        }
        if (marker == kMarkerApp1 && payload + 6 > size) {
            tags.bytesNeeded = payload + 6;
            return;
        }
        at = end;
    }
}

} // namespace

CaptureTimeTags FindCaptureTimeTags(const unsigned char* data, size_t size) {
    CaptureTimeTags tags;
    if (data == nullptr || size < 2) {
        tags.unreadable = true;
    } else if (data[0] == 0xFF && data[1] == 0xD8) {
        ReadJpeg(data, size, tags);
    } else if (IsTiffHeader(data, size)) {
        ReadTiff(data, size, 0, tags);
    } else {
        tags.unreadable = true;
    }
    return tags;
}
