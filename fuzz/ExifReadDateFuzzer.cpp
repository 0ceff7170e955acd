// Any bytes as a photo file read by the EXIF plugin: a date or the no-date
// value, never a crash and never an exception out of the plugin.

#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" double Exif_ReadDate(const char* path);

namespace {

constexpr double kNoDate = -700000;
// Days since 1899-12-30 of the years 0 and 10000: a read date lies between.
constexpr double kEarliestDate = -693959;
constexpr double kLatestDate = 2958466;

std::string* PhotoPath = nullptr;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static QTemporaryDir folder;
    Require(folder.isValid());
    PhotoPath = new std::string(folder.filePath(QStringLiteral("photo.jpg")).toStdString());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(PhotoPath->c_str(), "wb");
    Require(file != nullptr);
    Require(std::fwrite(data, 1, size, file) == size);
    Require(std::fclose(file) == 0);

    const double date = Exif_ReadDate(PhotoPath->c_str());
    Require(date == kNoDate || (std::isfinite(date) && date > kEarliestDate && date < kLatestDate));
    return 0;
}
