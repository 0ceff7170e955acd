#pragma once

#include "AtomicCopy.h"
#include "GpsValues.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

struct GeotagCopyOutcome {
    bool hadGpsTags = false; // the photo's own GPS tags gave way to the fix
};

// A photo's head with its GPS tags set, and the photo held open for the copy of
// its image data.
struct GeotaggedHead {
    std::unique_ptr<SourcePhoto> photo;
    std::vector<unsigned char> head;
    std::size_t sosOffset = 0;
    GeotagCopyOutcome outcome;
};

// The work before the copy, which is mostly libexiv2's; several photos may be
// prepared at once on threads of their own. Throws GeotagError naming the file.
GeotaggedHead RewriteHead(const QString& photoPath, const GpsFix& fix);

// Writes the copy under the photo's name into the folder: the rewritten head,
// then every byte of the photo from the start of scan on. Throws GeotagError.
void WriteCopy(const GeotaggedHead& head, const QString& targetFolder, const QString& name);

// Writes a copy of the photo into the folder, under the photo's name, with its
// EXIF GPS tags set from the fix and nothing else changed: the metadata segments
// are rewritten by libexiv2, every byte from the start of scan on is copied as
// it is. The photo is only read; the copy appears whole or not at all. Throws
// GeotagError naming the file.
GeotagCopyOutcome WriteGeotaggedCopy(const QString& photoPath, const QString& targetFolder,
                                     const GpsFix& fix);
