// The plugin's capture-time reader against libexiv2, the reader it replaces:
// on every photo the project makes or keeps, and on small TIFF structures
// that try each rule of how libexiv2 reads the date tags. Set
// QUINDLE_EXIF_CORPUS to a folder (a fuzzer's corpus) to hold every file in
// it against libexiv2 too.

#include "CaptureTimeTags.h"
#include "ExifDate.h"
#include "GeotagCopy.h"
#include "Libexiv2Date.h"
#include "SampleFlight.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The pointer is borrowed from `bytes`: it holds only while that array lives and is not changed.
const unsigned char* BytesOf(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

std::optional<double> ReaderDate(const QByteArray& bytes) {
    return CaptureTimeOf(BytesOf(bytes), static_cast<size_t>(bytes.size()));
}

std::string Disagreement(const QByteArray& bytes) {
    return CaptureTimeDisagreement(BytesOf(bytes), static_cast<size_t>(bytes.size()));
}

std::optional<PhotoPosition> ReaderPosition(const QByteArray& bytes) {
    return PositionOf(BytesOf(bytes), static_cast<size_t>(bytes.size()));
}

// Both the date and the position as libexiv2 reads them.
std::string Disagreements(const QByteArray& bytes) {
    return Disagreement(bytes) +
           PhotoPositionDisagreement(BytesOf(bytes), static_cast<size_t>(bytes.size()));
}

// A file that can't be opened fails the test but does not stop it, as ASSERT_TRUE can't be used in
// a function that returns a value; the caller then goes on with no bytes.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// --- a small TIFF writer ----------------------------------------------------

constexpr uint16_t kDateTime = 0x0132, kExifIfd = 0x8769, kGpsIfd = 0x8825;
constexpr uint16_t kOriginal = 0x9003, kDigitized = 0x9004;
constexpr uint16_t kSubSecOriginal = 0x9291;

// One directory entry as Build() writes it: tag, type and count as given, then the value. Nothing
// checks count against value, which lets a case describe an entry whose count or offset is false.
struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    QByteArray value;       // the value's bytes, in the file's byte order
    bool inField = false;   // value is the entry's 4-byte field as it stands
};

class Tiff {
public:
    // The byte order applies to the header and to the numbers made by U16() and U32(). Entries
    // carry bytes already encoded, so they must be made by a Tiff of the same order as the one
    // that builds them.
    explicit Tiff(bool bigEndian = false) : big_(bigEndian) {}

    QByteArray U16(uint16_t v) const { return Raw(big_ ? qToBigEndian(v) : qToLittleEndian(v)); }
    QByteArray U32(uint32_t v) const { return Raw(big_ ? qToBigEndian(v) : qToLittleEndian(v)); }

    // Without a count, the text and one closing NUL are counted: the 19 characters of kDate give
    // 20. A given count cuts or fills the value to that many bytes, so 19 leaves out the NUL, 12
    // cuts the date short and 30 adds 11 NULs.
    Entry Ascii(uint16_t tag, const QByteArray& text, int count = -1) const {
        const int n = count < 0 ? int(text.size()) + 1 : count;
        return {tag, 2, uint32_t(n), (text + QByteArray(n, '\0')).left(n)};
    }
    // Derives the count from the bytes and the width of the TIFF type: 2 for SHORT (3), 4 for LONG
    // (4) and FLOAT (11), 8 for RATIONAL (5) and DOUBLE (12), and so on.
    Entry Number(uint16_t tag, uint16_t type, const QByteArray& bytes) const {
        const int width = type == 3 || type == 8 ? 2 : type == 5 || type == 10 || type == 12 ? 8
                        : type == 4 || type == 9 || type == 11 ? 4 : 1;
        // Three rationals are 24 bytes of width 8, so the count is 3. The division drops a
        // remainder, so the bytes should be whole values.
        return {tag, type, uint32_t(bytes.size() / width), bytes};
    }
    // A sub-IFD tag pointing anywhere.
    Entry Pointer(uint16_t tag, uint32_t offset) const { return {tag, 4, 1, U32(offset), true}; }
    // Writes the offset into the field as it stands and adds no data for it, so that the entry can
    // point outside the block or claim more values than there are.
    Entry AtOffset(uint16_t tag, uint16_t type, uint32_t count, uint32_t offset) const {
        return {tag, type, count, U32(offset), true};
    }

    // Where the Exif IFD lands after an IFD0 of that many entries (its pointer
    // added as the last).
    static uint32_t ExifIfdAt(size_t ifd0Entries) { return uint32_t(8 + 2 + 12 * (ifd0Entries + 1) + 4); }

    // Header, IFD0 (with a pointer to the Exif IFD when there is one, or to
    // the directory the pointer tag names), the Exif IFD, then the values of
    // more than four bytes.
    QByteArray Build(std::vector<Entry> ifd0, const std::vector<Entry>& exif = {},
                     uint16_t pointerTag = kExifIfd) const {
        // The pointer is worked out from IFD0's size before it is added itself. With an empty IFD0
        // it gives 8 + 2 + 12 + 4 = 26, the byte after an IFD0 that holds just the pointer.
        if (!exif.empty())
            ifd0.push_back(Pointer(pointerTag, ExifIfdAt(ifd0.size())));
        // The length of 4 is given because the mark contains a NUL, at which a plain C string
        // would end.
        QByteArray head = big_ ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
        // IFD0 follows the 8-byte header directly; ExifIfdAt() counts on this.
        head += U32(8);
        // A directory takes 6 + 12n bytes: 2 for its entry count, 12 per entry and 4 for the next
        // directory's offset. With the pointer alone in IFD0 and two Exif entries, the data starts
        // at 8 + 18 + 30 = 56. This has to match what the loop below writes, or the offsets of the
        // long values would be off.
        const uint32_t dataAt = uint32_t(8 + 6 + 12 * ifd0.size() + (exif.empty() ? 0 : 6 + 12 * exif.size()));
        QByteArray data;
        // The order, IFD0 and then the second directory, is the one ExifIfdAt() and dataAt assume.
        // The cast gives both pointers one type, which the braced list needs.
        for (const std::vector<Entry>* ifd : {static_cast<const std::vector<Entry>*>(&ifd0), &exif}) {
            if (ifd->empty())
                continue;
            head += U16(uint16_t(ifd->size()));
            for (const Entry& e : *ifd) {
                head += U16(e.tag) + U16(e.type) + U32(e.count);
                // TIFF keeps a value of up to four bytes in the entry itself, starting at the
                // field's first byte, and an offset to the value otherwise.
                if (e.inField || e.value.size() <= 4) {
                    head += (e.value + QByteArray(4, '\0')).left(4);
                } else {
                    // Offsets count from the start of the TIFF header, not of the JPEG. `data`
                    // holds the long values written so far, so its size is the place of the next
                    // one.
                    head += U32(dataAt + uint32_t(data.size()));
                    data += e.value;
                    // Keeps the next value at an even offset, as TIFF asks: a date of 19 bytes
                    // takes up 20. The entry's count still says 19.
                    if (data.size() % 2)
                        data += '\0';
                }
            }
            // An offset of 0 ends the chain: no directory follows this one. The second directory
            // is reached through its pointer tag instead.
            head += U32(0);
        }
        return head + data;
    }

private:
    // Copies the bytes of `v` as they lie in memory. U16() and U32() have put them in the file's
    // order before, so the result does not depend on the machine.
    template <typename T>
    static QByteArray Raw(T v) { return QByteArray(reinterpret_cast<const char*>(&v), sizeof v); }
    bool big_;
};

// The length counts its own two bytes but not the marker, and is big-endian whatever the order of
// the TIFF inside: 6 bytes of payload give 00 08. A payload can have 65533 bytes at most to fit
// it.
QByteArray Segment(unsigned char marker, const QByteArray& payload) {
    const int length = int(payload.size()) + 2;
    return QByteArray(1, char(0xFF)) + char(marker) + char(length >> 8) + char(length & 0xFF) + payload;
}

// The TIFF's offsets start after these six bytes. Their number is given so that both NULs are
// kept.
QByteArray ExifSegment(const QByteArray& tiff) {
    return Segment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

// A JPEG: the segments given, then a frame header, the image data and its end.
QByteArray Jpeg(const QByteArray& segments) {
    // The given segments come right after the start marker, so they are what a reader meets before
    // the frame header and the image data.
    return QByteArray("\xFF\xD8", 2) + segments + Segment(0xC0, QByteArray("\x08\x00\x10\x00\x10\x01\x01\x11\x00", 9)) +
           Segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6)) + QByteArray("\x12\x34\xFF\xD9", 4);
}

// The two dates differ in their time, so the value read tells which of two date tags it came from.
const QByteArray kDate = "2016:05:12 10:22:33";
const QByteArray kOtherDate = "2016:05:12 11:00:00";

// One photo or TIFF file in memory and the date to be read from it; no value means that no date is
// to be found.
struct Case {
    const char* name;
    QByteArray bytes;
    std::optional<double> expected;
};

// GoogleTest calls this to print a parameter, so a failure shows the case's name instead of a dump
// of its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Makes the expected value from the text a case wants to be read, so the tables state dates and
// sub-seconds as they stand in the tags.
std::optional<double> Date(const QByteArray& text, const char* subSeconds = "") {
    return ExifDateValue(text.toStdString(), subSeconds);
}

float Float(float v) { return v; }
// Takes the float's bits as a number so that U32() can put them in the file's order: 0.5f becomes
// 0x3F000000. memcpy does this without breaking the aliasing rules.
QByteArray FloatBytes(const Tiff& t, float v) {
    uint32_t raw = 0;
    std::memcpy(&raw, &v, sizeof raw);
    return t.U32(raw);
}
// The low half goes first, so this fits only a little-endian Tiff: 1.0 gives the word 0 and then
// 0x3FF00000.
QByteArray DoubleBytes(const Tiff& t, double v) {
    uint64_t raw = 0;
    std::memcpy(&raw, &v, sizeof raw);
    return t.U32(uint32_t(raw)) + t.U32(uint32_t(raw >> 32)); // little-endian file
}

// Each rule of reading the date tags, as TIFF structures in a JPEG.
std::vector<Case> TagCases() {
    const Tiff t;
    // The original date with one sub-second entry beside it. The results expected for numeric
    // types are the digits that lead the value written as text: 5/10 gives 5, the pair 7 and 9
    // gives 7, 1e21 gives 1, and 0.5 and -5 give no fraction. The two bytes "42" of type 99 count
    // as the numbers 52 and 50, so 52 is expected.
    const auto original = [&](const Entry& subSeconds) {
        return Jpeg(ExifSegment(t.Build({}, {t.Ascii(kOriginal, kDate), subSeconds})));
    };
    // 256 filler entries and the date make 257. Build() gets no second directory here and so adds
    // no pointer entry, which would change that number.
    std::vector<Entry> crowded;
    for (int i = 0; i < 256; ++i)
        crowded.push_back(t.Number(0x0100, 3, t.U16(1)));
    crowded.push_back(t.Ascii(kDateTime, kDate));
    // Where the original date can't be used, kOtherDate is expected from the digitized tag, or
    // from IFD0 if the Exif IFD is not read. In the GPS case IFD0 has three entries with the
    // pointer Build() adds, so ExifIfdAt(2) is 8 + 2 + 36 + 4 = 50 and both pointers lead there.
    // The GPS pointer comes first and takes the directory; the Exif pointer then finds it already
    // read, and the date inside it doesn't count.
    return {
        {"original with sub-seconds", original(t.Ascii(kSubSecOriginal, "45")), Date(kDate, "45")},
        {"sub-seconds padded with blanks", original(t.Ascii(kSubSecOriginal, "5  ")), Date(kDate, "5")},
        {"date without its NUL", Jpeg(ExifSegment(t.Build({}, {t.Ascii(kOriginal, kDate, 19)}))), Date(kDate)},
        {"date with a longer count", Jpeg(ExifSegment(t.Build({}, {t.Ascii(kOriginal, kDate + "\0junk", 30)}))),
         Date(kDate)},
        {"date cut short by its count", Jpeg(ExifSegment(t.Build({}, {t.Ascii(kOriginal, kDate, 12), t.Ascii(kDigitized, kOtherDate)}))),
         Date(kOtherDate)},
        {"date of another type falls back",
         Jpeg(ExifSegment(t.Build({}, {{kOriginal, 7, 20, kDate + '\0'}, t.Ascii(kDigitized, kOtherDate)}))),
         Date(kOtherDate)},
        {"sub-seconds as SHORT", original(t.Number(kSubSecOriginal, 3, t.U16(45))), Date(kDate, "45")},
        {"sub-seconds as LONG pair", original(t.Number(kSubSecOriginal, 4, t.U32(7) + t.U32(9))), Date(kDate, "7")},
        {"sub-seconds as RATIONAL", original(t.Number(kSubSecOriginal, 5, t.U32(5) + t.U32(10))), Date(kDate, "5")},
        {"sub-seconds negative", original(t.Number(kSubSecOriginal, 8, t.U16(uint16_t(-5)))), Date(kDate)},
        {"sub-seconds as FLOAT", original(t.Number(kSubSecOriginal, 11, FloatBytes(t, Float(45.0f)))), Date(kDate, "45")},
        {"sub-seconds as FLOAT below one", original(t.Number(kSubSecOriginal, 11, FloatBytes(t, 0.5f))), Date(kDate)},
        {"sub-seconds as DOUBLE", original(t.Number(kSubSecOriginal, 12, DoubleBytes(t, 1e21))), Date(kDate, "1")},
        {"sub-seconds as BYTEs", original(t.Number(kSubSecOriginal, 1, "\x09\x07")), Date(kDate, "9")},
        {"sub-seconds of an unknown type", original({kSubSecOriginal, 99, 2, "42"}), Date(kDate, "52")},
        {"value outside the block falls back",
         Jpeg(ExifSegment(t.Build({}, {t.AtOffset(kOriginal, 2, 20, 0xFFFF), t.Ascii(kDigitized, kOtherDate)}))),
         Date(kOtherDate)},
        {"an entry of absurd count is skipped",
         Jpeg(ExifSegment(t.Build({}, {t.AtOffset(kOriginal, 2, 0x10000000, 8), t.Ascii(kOriginal, kDate)}))),
         Date(kDate)},
        {"the first of two equal tags counts",
         Jpeg(ExifSegment(t.Build({}, {t.Ascii(kOriginal, kDate), t.Ascii(kOriginal, kOtherDate)}))), Date(kDate)},
        {"the image's date, sub-seconds from the Exif IFD",
         Jpeg(ExifSegment(t.Build({t.Ascii(kDateTime, kDate)}, {t.Ascii(0x9290, "25")}))), Date(kDate, "25")},
        {"Exif IFD pointing back at IFD0",
         Jpeg(ExifSegment(t.Build({t.Ascii(kDateTime, kOtherDate), t.Pointer(kExifIfd, 8)}))), Date(kOtherDate)},
        {"GPS IFD read first where the Exif IFD lies",
         Jpeg(ExifSegment(t.Build({t.Pointer(kGpsIfd, Tiff::ExifIfdAt(2)), t.Ascii(kDateTime, kOtherDate)},
                                  {t.Ascii(kOriginal, kDate)}))),
         Date(kOtherDate)},
        {"a directory of 257 entries is not read", Jpeg(ExifSegment(t.Build(crowded))), std::nullopt},
        {"big-endian", Jpeg(ExifSegment(Tiff(true).Build({}, {Tiff(true).Ascii(kOriginal, kDate),
                                                              Tiff(true).Number(kSubSecOriginal, 3, Tiff(true).U16(45))}))),
         Date(kDate, "45")},
        {"a TIFF file", t.Build({t.Ascii(kDateTime, kDate)}), Date(kDate)},
    };
}

// How libexiv2 walks a JPEG's segments to its EXIF block.
std::vector<Case> SegmentCases() {
    const Tiff t;
    const QByteArray exif = ExifSegment(t.Build({}, {t.Ascii(kOriginal, kDate)}));
    // A comment segment with no payload, of length 2, the smallest a segment can state.
    const QByteArray comment = Segment(0xFE, {});
    QByteArray cut = Jpeg(exif);
    // The TIFF starts at byte 12, after the start marker, the segment's marker and length and the
    // Exif mark. Its date lies at 44, so at byte 56 of the file, and runs to 76. Cut at 60, the
    // file keeps four characters of the date, and the segment's length reaches past the end.
    cut.truncate(60);
    // Cases come in pairs around a limit: six empty comments or five before the EXIF block, a
    // frame header of 3 bytes or one of 6. In the fill-byte case mid(1) takes off the segment's
    // own 0xFF, as the three fill bytes already lead up to its marker. Where two EXIF blocks
    // follow each other, the first holds no TIFF, and the good one after it must not be used.
    return {
        {"after JFIF, ICC and XMP segments",
         Jpeg(Segment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14)) +
              Segment(0xE2, QByteArray("ICC_PROFILE\0\1\1", 14) + QByteArray(40, 'i')) +
              Segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 34)) + exif),
         Date(kDate)},
        {"fill bytes and stray bytes between segments",
         Jpeg(QByteArray("\xFF\xFF\xFF", 3) + Segment(0xE0, "x").mid(1) + "stray" + exif), Date(kDate)},
        {"six empty comments end the search", Jpeg(comment.repeated(6) + exif), std::nullopt},
        {"five empty comments do not", Jpeg(comment.repeated(5) + exif), Date(kDate)},
        {"a short ICC segment ends the walk",
         Jpeg(Segment(0xE2, QByteArray("ICC_PROFILE\0\1", 13)) + exif), std::nullopt},
        {"a short frame header ends the walk", Jpeg(Segment(0xC0, "\x08\x00\x10") + exif), std::nullopt},
        {"a frame header of height 0 does not",
         Jpeg(Segment(0xC1, QByteArray("\x08\x00\x00\x00\x10\x01", 6)) + exif), Date(kDate)},
        {"image data before the EXIF block", Jpeg(Segment(0xDA, "\x01") + exif), std::nullopt},
        {"only the first EXIF block counts", Jpeg(ExifSegment("broken") + exif), std::nullopt},
        {"a segment length below two", Jpeg(QByteArray("\xFF\xE0\x00\x01", 4) + exif), std::nullopt},
        {"the EXIF block cut short", cut, std::nullopt},
    };
}

class CaptureTimeReader : public ::testing::TestWithParam<Case> {};

// Two checks on the same bytes: the reader against libexiv2, and the reader against the table. The
// second one notices when both readers come to agree on something other than what the table
// states.
TEST_P(CaptureTimeReader, ReadsTheDateLibexiv2Reads) {
    const Case& c = GetParam();
    EXPECT_EQ(Disagreement(c.bytes), "");
    EXPECT_EQ(ReaderDate(c.bytes), c.expected);
}

// GoogleTest allows only letters, digits and underscores in a test's name, so other characters
// become underscores: "big-endian" turns into big_endian. Names within a table must still differ
// after that. The cast is needed because isalnum() is undefined for negative chars.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// A single case can be run by its full name, such as
// Tags/CaptureTimeReader.ReadsTheDateLibexiv2Reads/big_endian.
INSTANTIATE_TEST_SUITE_P(Tags, CaptureTimeReader, ::testing::ValuesIn(TagCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Segments, CaptureTimeReader, ::testing::ValuesIn(SegmentCases()), CaseName);

// --- GPS positions ---------------------------------------------------------------

constexpr uint16_t kLatitudeRef = 1, kLatitude = 2, kLongitudeRef = 3, kLongitude = 4;
// These numbers mean this only inside the GPS IFD. The altitude ref is a BYTE: 0 for above sea
// level, 1 for below.
constexpr uint16_t kAltitudeRef = 5, kAltitude = 6;

// Writes pairs of numerator and denominator, 8 bytes each, in the byte order of `t`.
QByteArray Rationals(const Tiff& t, std::initializer_list<std::pair<uint32_t, uint32_t>> values) {
    QByteArray bytes;
    for (const auto& [numerator, denominator] : values)
        bytes += t.U32(numerator) + t.U32(denominator);
    return bytes;
}

// 47° 40' 40.5624" N, 9° 10' 24.6756" E, 452.25 m.
std::vector<Entry> GpsEntries(const Tiff& t) {
    // Degrees, minutes and seconds are a rational each: 405624/10000 is 40.5624 seconds. The
    // altitude is 45225/100 = 452.25.
    return {t.Ascii(kLatitudeRef, "N"),
            t.Number(kLatitude, 5, Rationals(t, {{47, 1}, {40, 1}, {405624, 10000}})),
            t.Ascii(kLongitudeRef, "E"),
            t.Number(kLongitude, 5, Rationals(t, {{9, 1}, {10, 1}, {246756, 10000}})),
            t.Number(kAltitudeRef, 1, QByteArray(1, '\0')),
            t.Number(kAltitude, 5, Rationals(t, {{45225, 100}}))};
}

// The same place in decimal degrees, about 47.677934 and 9.173521. Dividing by 60.0 matters: 40 /
// 60 in whole numbers would be 0.
const PhotoPosition kPlace{47 + 40 / 60.0 + 40.5624 / 3600, 9 + 10 / 60.0 + 24.6756 / 3600, 452.25};

// `expected` without a value means that no position is to be read. A position without an altitude
// is a different result: there only the altitude inside it is missing.
struct PositionCase {
    const char* name;
    QByteArray bytes;
    std::optional<PhotoPosition> expected;
};

void PrintTo(const PositionCase& c, std::ostream* out) {
    *out << c.name;
}

// The signs multiply the coordinates, while the altitude is replaced as given. A case that keeps
// the altitude has to pass it again.
PhotoPosition Moved(PhotoPosition place, double latitudeSign, double longitudeSign,
                    std::optional<double> altitude) {
    place.latitude *= latitudeSign;
    place.longitude *= longitudeSign;
    place.altitude = altitude;
    return place;
}

// The GPS IFD with one entry swapped (by tag) or dropped (an entry of tag 0).
QByteArray GpsJpeg(const Tiff& t, const std::vector<Entry>& changed, const std::vector<Entry>& ifd0 = {}) {
    // A change takes the place of the entry with the same tag, so the order of the directory
    // stays. A change whose tag is not among GpsEntries() has no effect; PositionCases() leaves
    // out entries with its own `without`.
    std::vector<Entry> entries = GpsEntries(t);
    for (const Entry& change : changed)
        for (Entry& entry : entries)
            if (entry.tag == change.tag)
                entry = change;
    // With kGpsIfd as the pointer tag, Build() writes these entries as the GPS IFD instead of the
    // Exif IFD.
    return Jpeg(ExifSegment(t.Build(ifd0, entries, kGpsIfd)));
}

std::vector<PositionCase> PositionCases() {
    const Tiff t;
    const Tiff big(true);
    // Builds the GPS IFD anew without the entry of that tag, so that its entry count goes down
    // too.
    const auto without = [&](uint16_t tag) {
        std::vector<Entry> entries;
        for (const Entry& entry : GpsEntries(t))
            if (entry.tag != tag)
                entries.push_back(entry);
        return Jpeg(ExifSegment(t.Build({}, entries, kGpsIfd)));
    };
    // Both coordinates need their ref and three unsigned rationals with denominators other than 0;
    // otherwise there is no position. The altitude may fail alone: 4/0 leaves the place without
    // one. Limits are tried at their edge: 90° 0' 1" is refused, 180° 0' 0" is taken.
    // 4294967295/4294967295 must give 1 degree, which holds only if the parts are read as
    // unsigned.
    return {
        {"north and east", GpsJpeg(t, {}), kPlace},
        {"south and west below sea level",
         GpsJpeg(t, {t.Ascii(kLatitudeRef, "S"), t.Ascii(kLongitudeRef, "W"),
                     t.Number(kAltitudeRef, 1, QByteArray(1, '\1'))}),
         Moved(kPlace, -1, -1, -452.25)},
        {"big-endian", Jpeg(ExifSegment(big.Build({}, GpsEntries(big), kGpsIfd))), kPlace},
        {"no altitude", without(kAltitude), Moved(kPlace, 1, 1, std::nullopt)},
        {"altitude ref of another type counts as above", GpsJpeg(t, {t.Number(kAltitudeRef, 3, t.U16(1))}), kPlace},
        {"altitude of zero denominator", GpsJpeg(t, {t.Number(kAltitude, 5, Rationals(t, {{4, 0}}))}),
         Moved(kPlace, 1, 1, std::nullopt)},
        {"no latitude ref", without(kLatitudeRef), std::nullopt},
        {"no longitude", without(kLongitude), std::nullopt},
        {"lower-case ref", GpsJpeg(t, {t.Ascii(kLatitudeRef, "n")}), std::nullopt},
        {"empty ref", GpsJpeg(t, {t.Ascii(kLongitudeRef, "")}), std::nullopt},
        {"ref as a BYTE", GpsJpeg(t, {t.Number(kLatitudeRef, 1, "N")}), std::nullopt},
        {"a word as ref counts by its first letter", GpsJpeg(t, {t.Ascii(kLatitudeRef, "North")}), kPlace},
        {"two rationals only", GpsJpeg(t, {t.Number(kLatitude, 5, Rationals(t, {{47, 1}, {40, 1}}))}),
         std::nullopt},
        {"signed rationals", GpsJpeg(t, {t.Number(kLatitude, 10, Rationals(t, {{47, 1}, {40, 1}, {0, 1}}))}),
         std::nullopt},
        {"a zero denominator", GpsJpeg(t, {t.Number(kLongitude, 5, Rationals(t, {{9, 1}, {10, 0}, {0, 1}}))}),
         std::nullopt},
        {"latitude past 90", GpsJpeg(t, {t.Number(kLatitude, 5, Rationals(t, {{90, 1}, {0, 1}, {1, 1}}))}),
         std::nullopt},
        {"longitude of 180 exactly",
         GpsJpeg(t, {t.Number(kLongitude, 5, Rationals(t, {{180, 1}, {0, 1}, {0, 1}}))}),
         PhotoPosition{kPlace.latitude, 180, kPlace.altitude}},
        {"the largest numerators", GpsJpeg(t, {t.Number(kLatitude, 5, Rationals(t, {{4294967295u, 4294967295u}, {0, 1}, {0, 1}}))}),
         PhotoPosition{1, kPlace.longitude, kPlace.altitude}},
        {"value outside the block", GpsJpeg(t, {t.AtOffset(kLatitude, 5, 3, 0xFFF0)}), std::nullopt},
        {"the first of two equal tags counts",
         Jpeg(ExifSegment(t.Build({}, [&] {
             std::vector<Entry> entries = GpsEntries(t);
             // Put at the front, the S comes before the N that is already there, so the latitude
             // is expected to be negative.
             entries.insert(entries.begin(), t.Ascii(kLatitudeRef, "S"));
             return entries;
         }(), kGpsIfd))),
         Moved(kPlace, -1, 1, kPlace.altitude)},
        {"the Exif IFD's directory is no GPS IFD", Jpeg(ExifSegment(t.Build({}, GpsEntries(t)))), std::nullopt},
        {"a GPS IFD pointing back at IFD0", Jpeg(ExifSegment(t.Build(GpsEntries(t), {}))), std::nullopt},
        {"IFD0's own GPS tags are not the GPS IFD's",
         Jpeg(ExifSegment(t.Build({t.Pointer(kGpsIfd, 8)}))), std::nullopt},
        {"a TIFF file", t.Build({}, GpsEntries(t), kGpsIfd), kPlace},
    };
}

class PositionReader : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionReader, ReadsThePositionLibexiv2Reads) {
    const PositionCase& c = GetParam();
    EXPECT_EQ(PhotoPositionDisagreement(BytesOf(c.bytes), size_t(c.bytes.size())), "");
    const std::optional<PhotoPosition> read = ReaderPosition(c.bytes);
    // Stops the test if only one side has a position, since the lines below dereference both.
    ASSERT_EQ(read.has_value(), c.expected.has_value());
    if (!read)
        return;
    // The coordinates are sums of fractions and may differ in their last bits, so they get a
    // tolerance. The altitude is compared exactly: 452.25 has an exact binary form, and the
    // comparison also notices an altitude that is there on one side only.
    EXPECT_NEAR(read->latitude, c.expected->latitude, 1e-12);
    EXPECT_NEAR(read->longitude, c.expected->longitude, 1e-12);
    EXPECT_EQ(read->altitude, c.expected->altitude);
    // The date reader alone never reads the GPS IFD.
    const CaptureTimeTags dates = FindCaptureTimeTags(BytesOf(c.bytes), size_t(c.bytes.size()));
    EXPECT_FALSE(dates.position.latitude.present);
}

// The naming is that of CaseName(), repeated because CaseName() takes the parameters of Case only.
INSTANTIATE_TEST_SUITE_P(Gps, PositionReader, ::testing::ValuesIn(PositionCases()),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// With only the first bytes of a file in the buffer, the reader either gives
// the date it gives with the whole file, or asks for more bytes than it has.
// The buffer past them holds other bytes, as a reader that looked there would
// read another date or none.
void ExpectSameDateFromAnyHead(const QByteArray& bytes, const std::string& name) {
    const auto total = static_cast<size_t>(bytes.size());
    // The step grows with the length: 0, 1, 2, 3, 5, 7, 10, 14 and so on. The first bytes, where
    // the headers lie, are tried closely, and a large photo still takes few rounds.
    for (size_t held = 0; held < total; held += 1 + held / 3) {
        // The buffer keeps the file's full size, so a reader that goes past `held` finds wrong
        // bytes instead of leaving the array.
        const QByteArray head = bytes.left(qsizetype(held)) + QByteArray(qsizetype(total - held), '\x7F');
        const CaptureTimeTags tags = FindCaptureTimeTags(BytesOf(head), held, total);
        // 0 means that the reader is done with the bytes it had, so its answer must be final.
        // Otherwise it has to ask for more than `held`: a caller that reads on until nothing more
        // is needed would not get any further with the same number.
        if (tags.bytesNeeded == 0)
            EXPECT_EQ(CaptureTimeFrom(BytesOf(head), tags), ReaderDate(bytes)) << name << " " << held;
        else
            EXPECT_GT(tags.bytesNeeded, held) << name;
        // The same again with the position asked for, which may need other bytes than the date
        // does.
        const CaptureTimeTags withPosition = FindPhotoTags(BytesOf(head), held, total, true);
        if (withPosition.bytesNeeded == 0)
            EXPECT_EQ(PositionFrom(BytesOf(head), withPosition), ReaderPosition(bytes)) << name << " " << held;
        else
            EXPECT_GT(withPosition.bytesNeeded, held) << name;
    }
}

// Every photo the project makes for its tests, samples and fuzz seeds, and the
// real cameras' photos, each also cut and with bytes changed throughout.
TEST(CaptureTimeReaderOnPhotos, AgreesWithLibexiv2OnEveryPhotoAndItsDamagedCopies) {
    std::vector<std::pair<QString, QByteArray>> photos = ExifDateSamples();
    const QTemporaryDir folder;
    // Six events and one extra photo give seven photos with a position; the stray photo has none.
    // The count of `placed` below rests on these numbers.
    SampleFlightPlan plan;
    plan.events = 6;
    plan.extraPhotoAfter = 2;
    plan.strayPhotoNear = 4;
    plan.cameraClockOffsetMs = 1250;
    plan.cameraGps = true;
    for (const QString& path : WriteSampleFlight(folder.path(), plan).photoPaths)
        photos.emplace_back(path, FileBytes(path));
    const QDir cameras(QStringLiteral(QUINDLE_CAMERA_PHOTOS));
    // A run may start from geotagged copies: their rewritten EXIF blocks too.
    const QTemporaryDir geotagged;
    for (const QString& name : cameras.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
        photos.emplace_back(name, FileBytes(cameras.filePath(name)));
        // The copy keeps the file's name in the other folder. It gains a position, which the
        // camera's own photo does not have.
        WriteGeotaggedCopy(cameras.filePath(name), geotagged.path(), {-33.85678, 151.2153, -2.5, 359.9});
        photos.emplace_back("geotagged " + name, FileBytes(geotagged.filePath(name)));
    }
    // Notices a folder of camera photos that is missing or empty, with which the loop below would
    // compare much less.
    ASSERT_GE(photos.size(), 16u);

    int dated = 0;
    int placed = 0;
    for (const auto& [name, bytes] : photos) {
        dated += ReaderDate(bytes).has_value();
        placed += ReaderPosition(bytes).has_value();
        ExpectSameDateFromAnyHead(bytes, name.toStdString());
        // Cuts at 1, 2, 3, 4, 6, 8, 11 and so on, closely at first and then in steps of about a
        // quarter. Here the readers are told the cut size as the whole size, unlike in
        // ExpectSameDateFromAnyHead().
        for (qsizetype cut = 1; cut < bytes.size(); cut += 1 + cut / 4)
            EXPECT_EQ(Disagreements(bytes.left(cut)), "") << name.toStdString() << " cut at " << cut;
        // Changes one byte in every 7, 31 or 101, starting at that index, so the JPEG's start
        // marker stays and the readers get past it. The low bytes of 0x11 * step are 0x77, 0x0F
        // and 0xB5; none is 0, so the XOR does change the bytes it meets.
        for (int step : {7, 31, 101}) {
            QByteArray damaged = bytes;
            for (qsizetype i = step; i < damaged.size(); i += step)
                damaged[i] = char(damaged[i] ^ (0x11 * step));
            EXPECT_EQ(Disagreements(damaged), "") << name.toStdString() << " damaged every " << step;
        }
        EXPECT_EQ(Disagreements(bytes), "") << name.toStdString();
    }
    // The sample flight's photos but the stray one, and the geotagged copies.
    EXPECT_EQ(placed, 6 + 1 + 2);
    // All but the photo without EXIF and the camera photo whose date has 92
    // seconds, with its geotagged copy.
    EXPECT_EQ(dated, int(photos.size()) - 3);
    // Holds one real photo to a date written out here, which agreement between the two readers
    // alone would not do.
    EXPECT_EQ(ReaderDate(FileBytes(cameras.filePath("phone.jpg"))), Date("2013:05:10 15:21:35"));
}

TEST(CaptureTimeReaderOnPhotos, AgreesWithLibexiv2OnAFuzzCorpus) {
    const QString corpus = qEnvironmentVariable("QUINDLE_EXIF_CORPUS");
    if (corpus.isEmpty())
        GTEST_SKIP() << "QUINDLE_EXIF_CORPUS names no folder";
    int files = 0;
    // The iterator moves on in the body, through next(), while the loop's own step only counts the
    // files.
    for (QDirIterator it(corpus, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); ++files) {
        const QString path = it.next();
        EXPECT_EQ(Disagreements(FileBytes(path)), "") << path.toStdString();
    }
    // A folder that is misspelt or empty fails here instead of passing with nothing compared.
    EXPECT_GT(files, 0);
    std::printf("%d files held against libexiv2\n", files);
}

} // namespace
