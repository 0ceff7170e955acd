#pragma once

#include "GpsValues.h"

#include <QString>

struct GeotagCopyOutcome {
    bool hadGpsTags = false; // the photo's own GPS tags gave way to the fix
};

// Writes a copy of the photo into the folder, under the photo's name, with its
// EXIF GPS tags set from the fix and nothing else changed: the metadata segments
// are rewritten by libexiv2, every byte from the start of scan on is copied as
// it is. The photo is only read; the copy appears whole or not at all. Throws
// GeotagError naming the file.
GeotagCopyOutcome WriteGeotaggedCopy(const QString& photoPath, const QString& targetFolder,
                                     const GpsFix& fix);
