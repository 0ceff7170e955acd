#include "CaptureTimeTags.h"

#include "ExifDate.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

namespace {

constexpr uint16_t kTagDateTime = 0x0132;
constexpr uint16_t kTagSubIfds = 0x014a;
constexpr uint16_t kTagExifIfd = 0x8769;
constexpr uint16_t kTagGpsIfd = 0x8825;
constexpr uint16_t kTagInteropIfd = 0xa005;
constexpr uint16_t kTagDateTimeOriginal = 0x9003;
constexpr uint16_t kTagDateTimeDigitized = 0x9004;
constexpr uint16_t kTagSubSecTime = 0x9290;
constexpr uint16_t kTagSubSecTimeOriginal = 0x9291;
constexpr uint16_t kTagSubSecTimeDigitized = 0x9292;
constexpr uint16_t kTagGpsLatitudeRef = 0x0001;
constexpr uint16_t kTagGpsLatitude = 0x0002;
constexpr uint16_t kTagGpsLongitudeRef = 0x0003;
constexpr uint16_t kTagGpsLongitude = 0x0004;
constexpr uint16_t kTagGpsAltitudeRef = 0x0005;
constexpr uint16_t kTagGpsAltitude = 0x0006;

enum TiffType : uint16_t {
    kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSignedByte = 6,
    kUndefined = 7, kSignedShort = 8, kSignedLong = 9, kSignedRational = 10, kFloat = 11,
    kDouble = 12, kIfd = 13,
};

constexpr size_t kEntryBytes = 12;
constexpr size_t kMostEntries = 256;       // libexiv2 reads no directory with more
constexpr uint32_t kMostCount = 0x10000000; // libexiv2 skips an entry claiming more
constexpr uint32_t kMostSubIfds = 9;        // libexiv2 follows no more pointers of one tag

// Thrown where a read reaches past the bytes held but not past the file:
// the first `end` bytes of the buffer are needed.
struct MoreBytes {
    size_t end;
};

// The bytes of the TIFF structure, read in its byte order: `size` as the EXIF
// block declares it, of which the first `held` are in the buffer, which holds
// the structure from `base` on. Callers check Holds before they read.
class TiffBytes {
public:
    TiffBytes(const unsigned char* data, size_t size, size_t held, size_t base, bool bigEndian)
        : data_(data), size_(size), held_(std::min(held, size)), base_(base),
          bigEndian_(bigEndian) {}

    size_t size() const { return size_; }
    bool Holds(size_t offset, size_t bytes) const {
        return offset <= size_ && bytes <= size_ - offset;
    }
    uint16_t U16(size_t at) const {
        if (at + 2 > held_)
            throw MoreBytes{base_ + at + 2};
        return bigEndian_ ? static_cast<uint16_t>(data_[at] << 8 | data_[at + 1])
                          : static_cast<uint16_t>(data_[at + 1] << 8 | data_[at]);
    }
    uint32_t U32(size_t at) const {
        const uint32_t first = U16(at);
        const uint32_t second = U16(at + 2);
        return bigEndian_ ? first << 16 | second : second << 16 | first;
    }
    uint64_t U64(size_t at) const {
        const uint64_t first = U32(at);
        const uint64_t second = U32(at + 4);
        return bigEndian_ ? first << 32 | second : second << 32 | first;
    }

private:
    const unsigned char* data_;
    size_t size_;
    size_t held_;
    size_t base_;
    bool bigEndian_;
};

// Bytes per element; libexiv2 takes an unknown type as one byte each.
uint32_t TypeBytes(uint16_t type) {
    switch (type) {
    case kShort: case kSignedShort: return 2;
    case kLong: case kSignedLong: case kFloat: case kIfd: return 4;
    case kRational: case kSignedRational: case kDouble: return 8;
    default: return 1;
    }
}

// The value of the entry at `entry`; values of up to four bytes sit in the
// entry itself. One that lies even partly outside the TIFF structure is empty.
ExifTagValue ValueOf(const TiffBytes& tiff, size_t entry, size_t base) {
    ExifTagValue value;
    const uint32_t count = tiff.U32(entry + 4);
    if (count >= kMostCount)
        return value;
    value.present = true;
    value.type = tiff.U16(entry + 2);
    const uint32_t typeBytes = TypeBytes(value.type);
    size_t at = entry + 8;
    size_t size = size_t{count} * typeBytes;
    if (size > 4) {
        const uint32_t offset = tiff.U32(entry + 8);
        if (static_cast<int32_t>(offset) <= 0 || !tiff.Holds(offset, size))
            size = 0;
        else
            at = offset;
    }
    value.offset = base + at;
    value.size = size;
    value.count = size / typeBytes;
    return value;
}

// A directory's entries as libexiv2 reads them: none when its count lies
// outside or is too large; those that lie wholly inside.
struct Entries {
    size_t first = 0;
    size_t count = 0;
};

Entries EntriesOf(const TiffBytes& tiff, size_t ifd) {
    if (!tiff.Holds(ifd, 2) || tiff.U16(ifd) > kMostEntries)
        return {};
    const size_t claimed = tiff.U16(ifd);
    const size_t room = (tiff.size() - ifd - 2) / kEntryBytes;
    return {ifd + 2, std::min(claimed, room)};
}

// The directories libexiv2 has read so far, by start: one that a later pointer
// leads to again is not read twice, so a GPS IFD read first where the Exif IFD
// lies hides it. Only the directories that IFD0 and the Exif IFD point to are
// noted, not those below them (a maker note's, a sub-image's own).
class ReadDirectories {
public:
    // False when the directory was read before.
    bool Enter(size_t start) {
        const auto end = starts_.begin() + static_cast<std::ptrdiff_t>(size_);
        if (std::find(starts_.begin(), end, start) != end)
            return false;
        // Past this many (a crafted file), later ones are taken as new.
        if (size_ < starts_.size())
            starts_[size_++] = start;
        return true;
    }

private:
    std::array<size_t, 512> starts_{};
    size_t size_ = 0;
};

// The directory starts a sub-IFD tag (LONG, SLONG or IFD) points to, as
// libexiv2 follows them: up to the first pointer outside, at most nine.
template <typename Visit>
void ForEachSubIfd(const TiffBytes& tiff, size_t entry, Visit&& visit) {
    const ExifTagValue value = ValueOf(tiff, entry, 0);
    if (value.type != kLong && value.type != kSignedLong && value.type != kIfd)
        return;
    for (size_t i = 0; i < value.count && i < kMostSubIfds; ++i) {
        const uint32_t start = tiff.U32(value.offset + 4 * i);
        if (start > tiff.size())
            return;
        visit(i, start);
    }
}

// The first value of each wanted tag wins; an entry libexiv2 skips holds none.
void Note(ExifTagValue& slot, const TiffBytes& tiff, size_t entry, size_t base) {
    if (!slot.present)
        slot = ValueOf(tiff, entry, base);
}

void ReadExifIfd(const TiffBytes& tiff, size_t ifd, size_t base, ReadDirectories& read,
                 CaptureTimeTags& tags) {
    auto& dates = tags.dates;
    const Entries entries = EntriesOf(tiff, ifd);
    for (size_t i = 0; i < entries.count; ++i) {
        const size_t entry = entries.first + i * kEntryBytes;
        switch (tiff.U16(entry)) {
        case kTagDateTimeOriginal: Note(dates[0].date, tiff, entry, base); break;
        case kTagSubSecTimeOriginal: Note(dates[0].subSeconds, tiff, entry, base); break;
        case kTagDateTimeDigitized: Note(dates[1].date, tiff, entry, base); break;
        case kTagSubSecTimeDigitized: Note(dates[1].subSeconds, tiff, entry, base); break;
        case kTagSubSecTime: Note(dates[2].subSeconds, tiff, entry, base); break;
        case kTagInteropIfd:
            ForEachSubIfd(tiff, entry, [&](size_t, size_t start) { read.Enter(start); });
            break;
        default: break;
        }
    }
}

void ReadGpsIfd(const TiffBytes& tiff, size_t ifd, size_t base, GpsPositionTags& position) {
    const Entries entries = EntriesOf(tiff, ifd);
    for (size_t i = 0; i < entries.count; ++i) {
        const size_t entry = entries.first + i * kEntryBytes;
        switch (tiff.U16(entry)) {
        case kTagGpsLatitudeRef: Note(position.latitudeRef, tiff, entry, base); break;
        case kTagGpsLatitude: Note(position.latitude, tiff, entry, base); break;
        case kTagGpsLongitudeRef: Note(position.longitudeRef, tiff, entry, base); break;
        case kTagGpsLongitude: Note(position.longitude, tiff, entry, base); break;
        case kTagGpsAltitudeRef: Note(position.altitudeRef, tiff, entry, base); break;
        case kTagGpsAltitude: Note(position.altitude, tiff, entry, base); break;
        default: break;
        }
    }
}

// The TIFF structure of `size` bytes from `base` on, of which `held` are in
// the buffer.
void ReadTiff(const unsigned char* data, size_t size, size_t held, size_t base,
              bool withPosition, CaptureTimeTags& tags) {
    if (size < 8)
        return;
    if (held < 2)
        throw MoreBytes{base + 2};
    if (!((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
        return;
    const bool bigEndian = data[0] == 'M';
    const TiffBytes tiff(data, size, held, base, bigEndian);
    if (tiff.U16(2) != 42)
        return;
    tags.bigEndian = bigEndian;
    tags.tiffOffset = base;
    tags.tiffSize = size;
    const size_t ifd0 = tiff.U32(4);
    if (ifd0 >= size)
        return;
    ReadDirectories read;
    read.Enter(ifd0);
    const Entries entries = EntriesOf(tiff, ifd0);
    for (size_t i = 0; i < entries.count; ++i) {
        const size_t entry = entries.first + i * kEntryBytes;
        switch (tiff.U16(entry)) {
        case kTagDateTime: Note(tags.dates[2].date, tiff, entry, base); break;
        case kTagSubIfds:
            ForEachSubIfd(tiff, entry, [&](size_t, size_t start) { read.Enter(start); });
            break;
        case kTagGpsIfd:
            ForEachSubIfd(tiff, entry, [&](size_t index, size_t start) {
                if (read.Enter(start) && index == 0 && withPosition)
                    ReadGpsIfd(tiff, start, base, tags.position);
            });
            break;
        case kTagExifIfd:
            // Only the first pointer leads to an Exif IFD; libexiv2 reads the
            // others as the directories that follow it in its list, the second
            // as the GPS IFD.
            ForEachSubIfd(tiff, entry, [&](size_t index, size_t start) {
                if (!read.Enter(start))
                    return;
                if (index == 0)
                    ReadExifIfd(tiff, start, base, read, tags);
                else if (index == 1 && withPosition)
                    ReadGpsIfd(tiff, start, base, tags.position);
            });
            break;
        default: break;
        }
    }
}

bool IsTiffHeader(const unsigned char* data, size_t size) {
    return size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0);
}

// --- JPEG --------------------------------------------------------------------

constexpr int kSof0 = 0xC0, kSof3 = 0xC3, kSof5 = 0xC5, kSof15 = 0xCF;
constexpr int kDht = 0xC4, kEoi = 0xD9, kSos = 0xDA, kDqt = 0xDB, kDri = 0xDD;
constexpr int kApp0 = 0xE0, kApp1 = 0xE1, kApp2 = 0xE2, kApp15 = 0xEF, kCom = 0xFE;

constexpr char kExifId[] = "Exif\0\0";                        // 6 bytes
constexpr char kXmpId[] = "http://ns.adobe.com/xap/1.0/\0";   // 29 bytes
constexpr char kIccId[] = "ICC_PROFILE";                      // 11 bytes

bool HasLength(int marker) {
    return (marker >= kSof0 && marker <= kSof15) || (marker >= kApp0 && marker <= kApp15) ||
           marker == kDht || marker == kDqt || marker == kDri || marker == kCom || marker == kSos;
}

bool IsFrameStart(int marker) {
    return (marker >= kSof0 && marker <= kSof3) || (marker >= kSof5 && marker <= kSof15);
}

// libexiv2 walks a JPEG's segments until the image data, the end, or until it
// has met each of six kinds of segment it looks for; the EXIF block is one.
// What it counts of the others decides whether it reaches the EXIF block.
struct SegmentSearch {
    int left = 6;
    bool xmp = false;
    bool icc = false;
    bool comment = false; // a comment with text other than NULs
    bool frame = false;   // a frame header of nonzero height
};

class JpegWalk {
public:
    // `held` bytes of a file of `total` bytes.
    JpegWalk(const unsigned char* data, size_t held, size_t total, bool withPosition,
             CaptureTimeTags& tags)
        : data_(data), held_(held), total_(total), withPosition_(withPosition), tags_(tags) {}

    void Run() {
        size_t at = 2;
        int marker = NextMarker(at);
        while (marker >= 0 && marker != kSos && marker != kEoi && search_.left > 0) {
            size_t length = 0;
            if (HasLength(marker)) {
                Hold(at + 2);
                length = static_cast<size_t>(data_[at] << 8 | data_[at + 1]);
                if (length < 2 || at + length > total_)
                    return; // libexiv2 throws
            }
            if (marker == kApp1 && length >= 8 && Starts(at + 2, length - 2, kExifId, 6)) {
                ReadTiff(data_ + at + 8, length - 8, held_ - (at + 8), at + 8, withPosition_,
                         tags_);
                return;
            }
            if (!Counted(marker, at + 2, length))
                return;
            at += length;
            marker = NextMarker(at);
        }
    }

private:
    void Hold(size_t end) const {
        if (end > held_)
            throw MoreBytes{end};
    }

    // Whether the payload at `at` of `length` bytes starts with the id.
    bool Starts(size_t at, size_t length, const char* id, size_t idLength) const {
        if (length < idLength)
            return false;
        Hold(at + idLength);
        return std::memcmp(data_ + at, id, idLength) == 0;
    }

    // The marker after any bytes up to a 0xFF and any fill bytes 0xFF; `at`
    // moves past it. -1 at the end of the file.
    int NextMarker(size_t& at) const {
        const auto next = [&] {
            if (at >= total_)
                return false;
            Hold(at + 1);
            return true;
        };
        while (next() && data_[at] != 0xFF)
            ++at;
        while (next() && data_[at] == 0xFF)
            ++at;
        if (!next())
            return -1;
        return data_[at++];
    }

    // Counts a segment libexiv2 searches for; false where it stops walking.
    bool Counted(int marker, size_t payload, size_t length) {
        if (marker == kApp1 && length >= 31 && !search_.xmp && Starts(payload, length - 2, kXmpId, 29)) {
            search_.xmp = true;
            --search_.left;
        } else if (marker == kCom && !search_.comment) {
            search_.comment = HasText(payload, length - 2);
            --search_.left;
        } else if (marker == kApp2 && length >= 13 && Starts(payload, length - 2, kIccId, 11)) {
            if (length < 20)
                return false;
            if (!search_.icc) {
                search_.icc = true;
                --search_.left;
            }
        } else if (!search_.frame && IsFrameStart(marker)) {
            if (length < 8)
                return false;
            Hold(payload + 3);
            if ((data_[payload + 1] << 8 | data_[payload + 2]) != 0) {
                search_.frame = true;
                --search_.left;
            }
        }
        return true;
    }

    // Whether any of the bytes is not NUL; reads only up to the first that is not.
    bool HasText(size_t at, size_t length) const {
        for (size_t i = at; i < at + length; ++i) {
            Hold(i + 1);
            if (data_[i] != 0)
                return true;
        }
        return false;
    }

    const unsigned char* data_;
    size_t held_;
    size_t total_;
    bool withPosition_;
    CaptureTimeTags& tags_;
    SegmentSearch search_;
};

// --- values as text -------------------------------------------------------------

// The text libexiv2 writes for a value: an ASCII value up to its first NUL; of
// any other only the first element, which is all a date or a sub-second
// reading looks at (the digits it starts with).
std::string TextOf(const unsigned char* data, const CaptureTimeTags& tags,
                   const ExifTagValue& value) {
    if (!value.present || value.count == 0)
        return {};
    const unsigned char* bytes = data + value.offset;
    if (value.type == kAscii) {
        const auto* text = reinterpret_cast<const char*>(bytes);
        return {text, static_cast<size_t>(std::find(text, text + value.size, '\0') - text)};
    }
    const TiffBytes first(bytes, value.size, value.size, value.offset, tags.bigEndian);
    char buffer[40];
    char* const end = buffer + sizeof buffer;
    std::to_chars_result written{};
    switch (value.type) {
    case kShort: written = std::to_chars(buffer, end, first.U16(0)); break;
    case kSignedShort: written = std::to_chars(buffer, end, static_cast<int16_t>(first.U16(0))); break;
    case kLong: case kIfd: case kRational: written = std::to_chars(buffer, end, first.U32(0)); break;
    case kSignedLong: case kSignedRational:
        written = std::to_chars(buffer, end, static_cast<int32_t>(first.U32(0)));
        break;
    case kFloat: {
        float number = 0;
        const uint32_t raw = first.U32(0);
        std::memcpy(&number, &raw, sizeof number);
        written = std::to_chars(buffer, end, static_cast<double>(number),
                                std::chars_format::general, 15);
        break;
    }
    case kDouble: {
        double number = 0;
        const uint64_t raw = first.U64(0);
        std::memcpy(&number, &raw, sizeof number);
        written = std::to_chars(buffer, end, number, std::chars_format::general, 15);
        break;
    }
    default: written = std::to_chars(buffer, end, unsigned{bytes[0]}); break; // bytes
    }
    return {buffer, written.ptr};
}

// The values a reading needs in the buffer; those not asked for are null.
std::array<const ExifTagValue*, 12> ValuesRead(const CaptureTimeTags& tags, bool withPosition) {
    const auto& d = tags.dates;
    const GpsPositionTags& p = tags.position;
    const auto asked = [&](const ExifTagValue& value) { return withPosition ? &value : nullptr; };
    return {&d[0].date, &d[0].subSeconds, &d[1].date, &d[1].subSeconds, &d[2].date,
            &d[2].subSeconds, asked(p.latitudeRef), asked(p.latitude), asked(p.longitudeRef),
            asked(p.longitude), asked(p.altitudeRef), asked(p.altitude)};
}

// Degrees, minutes and seconds: three unsigned rationals and an ASCII ref.
std::optional<GpsAngle> AngleOf(const unsigned char* data, const CaptureTimeTags& tags,
                                const ExifTagValue& ref, const ExifTagValue& value) {
    if (!value.present || value.type != kRational || value.count < 3 || !ref.present ||
        ref.type != kAscii)
        return std::nullopt;
    const std::string refText = TextOf(data, tags, ref);
    if (refText.empty())
        return std::nullopt;
    GpsAngle angle;
    angle.ref = refText[0];
    const TiffBytes rationals(data + value.offset, value.size, value.size, value.offset,
                              tags.bigEndian);
    for (size_t i = 0; i < 3; ++i) {
        angle.numerators[i] = rationals.U32(8 * i);
        angle.denominators[i] = rationals.U32(8 * i + 4);
    }
    return angle;
}

std::optional<double> AltitudeOf(const unsigned char* data, const CaptureTimeTags& tags) {
    const ExifTagValue& value = tags.position.altitude;
    const ExifTagValue& ref = tags.position.altitudeRef;
    if (!value.present || value.type != kRational || value.count < 1)
        return std::nullopt;
    const TiffBytes rational(data + value.offset, value.size, value.size, value.offset,
                             tags.bigEndian);
    const bool below = ref.present && ref.type == kByte && ref.count >= 1 && data[ref.offset] == 1;
    return AltitudeMetres(rational.U32(0), rational.U32(4), below);
}

} // namespace

CaptureTimeTags FindPhotoTags(const unsigned char* data, size_t held, size_t total,
                              bool withPosition) {
    CaptureTimeTags tags;
    if (data == nullptr || total < 2)
        return tags;
    try {
        if (held < 4 && total > held)
            throw MoreBytes{std::min<size_t>(total, 4)};
        if (data[0] == 0xFF && data[1] == 0xD8)
            JpegWalk(data, held, total, withPosition, tags).Run();
        else if (IsTiffHeader(data, held))
            ReadTiff(data, total, held, 0, withPosition, tags);
        // The values are read later, from the bytes held.
        for (const ExifTagValue* value : ValuesRead(tags, withPosition))
            if (value != nullptr && value->offset + value->size > held)
                throw MoreBytes{value->offset + value->size};
    } catch (const MoreBytes& more) {
        tags = {};
        tags.bytesNeeded = more.end;
    }
    return tags;
}

CaptureTimeTags FindCaptureTimeTags(const unsigned char* data, size_t held, size_t total) {
    return FindPhotoTags(data, held, total, false);
}

CaptureTimeTags FindCaptureTimeTags(const unsigned char* data, size_t size) {
    return FindCaptureTimeTags(data, size, size);
}

std::optional<double> CaptureTimeFrom(const unsigned char* data, const CaptureTimeTags& tags) {
    if (tags.bytesNeeded != 0)
        return std::nullopt;
    for (const ExifDateTag& tag : tags.dates) {
        if (const auto value = ExifDateValue(TextOf(data, tags, tag.date),
                                             TextOf(data, tags, tag.subSeconds)))
            return value;
    }
    return std::nullopt;
}

std::optional<double> CaptureTimeOf(const unsigned char* data, size_t size) {
    return CaptureTimeFrom(data, FindCaptureTimeTags(data, size));
}

std::optional<double> AngleDegrees(const GpsAngle& angle, bool latitude) {
    double degrees = 0;
    double unit = 1;
    for (size_t i = 0; i < 3; ++i) {
        if (angle.denominators[i] == 0)
            return std::nullopt;
        degrees += static_cast<double>(angle.numerators[i]) /
                   static_cast<double>(angle.denominators[i]) / unit;
        unit *= 60;
    }
    const char positive = latitude ? 'N' : 'E';
    const char negative = latitude ? 'S' : 'W';
    if ((angle.ref != positive && angle.ref != negative) || degrees > (latitude ? 90 : 180))
        return std::nullopt;
    return angle.ref == negative ? -degrees : degrees;
}

std::optional<double> AltitudeMetres(uint32_t numerator, uint32_t denominator, bool belowSeaLevel) {
    if (denominator == 0)
        return std::nullopt;
    const double metres = static_cast<double>(numerator) / static_cast<double>(denominator);
    return belowSeaLevel ? -metres : metres;
}

std::optional<PhotoPosition> PositionFrom(const unsigned char* data, const CaptureTimeTags& tags) {
    if (tags.bytesNeeded != 0)
        return std::nullopt;
    const GpsPositionTags& p = tags.position;
    const auto latitude = AngleOf(data, tags, p.latitudeRef, p.latitude);
    const auto longitude = AngleOf(data, tags, p.longitudeRef, p.longitude);
    if (!latitude || !longitude)
        return std::nullopt;
    const auto north = AngleDegrees(*latitude, true);
    const auto east = AngleDegrees(*longitude, false);
    if (!north || !east)
        return std::nullopt;
    return PhotoPosition{*north, *east, AltitudeOf(data, tags)};
}

std::optional<PhotoPosition> PositionOf(const unsigned char* data, size_t size) {
    return PositionFrom(data, FindPhotoTags(data, size, size, true));
}
