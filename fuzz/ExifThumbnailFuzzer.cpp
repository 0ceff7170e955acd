// Any bytes as the head of a photo, read for its EXIF thumbnail: a thumbnail or
// none, with an orientation from 1 to 8, never a crash and never an exception.

#include "ExifThumbnail.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ExifThumbnail thumbnail = ReadExifThumbnail(data, size);
    if (thumbnail.orientation < 1 || thumbnail.orientation > 8)
        std::abort();
    return 0;
}
