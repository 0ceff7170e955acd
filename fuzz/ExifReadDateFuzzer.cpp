// Any bytes as a photo: the plugin's own reader gives the date libexiv2 gives
// (or neither gives one), and the GPS position libexiv2 reads, reads nothing outside the bytes (it
// gets an exactly sized heap copy, so that AddressSanitizer catches any read past them), gives it
// from the file's head or asks for more, and the plugin reading them from a file gives that date
// too.

#include "CaptureTimeTags.h"
#include "Libexiv2Date.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

extern "C" double Exif_ReadDate(const char* path);

namespace {

constexpr double kNoDate = -700000;

std::string* PhotoPath = nullptr;

void Require(bool condition, const std::string& what) {
    if (!condition) {
        std::fprintf(stderr, "%s\n", what.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static QTemporaryDir folder;
    Require(folder.isValid(), "no temporary folder");
    PhotoPath = new std::string(folder.filePath(QStringLiteral("photo.jpg")).toStdString());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
    std::copy(data, data + size, bytes.get());
    const std::string disagreement = CaptureTimeDisagreement(bytes.get(), size);
    Require(disagreement.empty(), "the reader and libexiv2 disagree: " + disagreement);
    const std::string positions = PhotoPositionDisagreement(bytes.get(), size);
    Require(positions.empty(), "the reader and libexiv2 disagree on the position: " + positions);
    // With part of the bytes held, the same date and position or a call for more.
    const std::optional<double> whole = CaptureTimeOf(bytes.get(), size);
    const std::optional<PhotoPosition> wholePosition = PositionOf(bytes.get(), size);
    for (const size_t held : {size / 2, size / 7}) {
        const std::unique_ptr<unsigned char[]> head(new unsigned char[held]);
        std::copy(data, data + held, head.get());
        const CaptureTimeTags tags = FindCaptureTimeTags(head.get(), held, size);
        Require(tags.bytesNeeded == 0 ? CaptureTimeFrom(head.get(), tags) == whole
                                      : tags.bytesNeeded > held,
                "the reader reads a file's head otherwise than the whole file");
        const CaptureTimeTags withPosition = FindPhotoTags(head.get(), held, size, true);
        Require(withPosition.bytesNeeded == 0
                    ? PositionFrom(head.get(), withPosition) == wholePosition
                    : withPosition.bytesNeeded > held,
                "the reader reads a position from a file's head otherwise than the whole file");
    }

    std::FILE* file = std::fopen(PhotoPath->c_str(), "wb");
    Require(file != nullptr, "cannot write " + *PhotoPath);
    Require(std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0,
            "cannot write " + *PhotoPath);
    const double read = Exif_ReadDate(PhotoPath->c_str());
    Require(read == CaptureTimeOf(bytes.get(), size).value_or(kNoDate),
            "the plugin reads the file otherwise than its bytes");
    return 0;
}
