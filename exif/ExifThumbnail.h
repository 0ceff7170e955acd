#pragma once

#include <cstddef>
#include <vector>

// The small picture a camera embeds in a photo's EXIF data.
struct ExifThumbnail {
    std::vector<unsigned char> bytes; // encoded (JPEG, from a few cameras TIFF); empty: none
    int orientation = 1;              // the photo's EXIF orientation, 1 to 8; 1 when unknown
};

// The thumbnail held in the bytes of an image file. A JPEG's metadata comes before
// its image data, so the file's first few MiB serve as well as the whole file.
// Damaged or foreign data gives no thumbnail; never throws.
ExifThumbnail ReadExifThumbnail(const unsigned char* data, std::size_t size);
