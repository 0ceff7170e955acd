#pragma once

#include "AtomicCopy.h"
#include "GpsValues.h"

#include <QString>

#include <memory>

struct GeotagCopyOutcome {
    bool hadGpsTags = false; // the photo's own GPS tags gave way to the fix
};

// A geotagged copy written whole under its temporary name; committed, it takes
// its final name, and let go uncommitted, it leaves nothing behind.
struct PendingCopy {
    std::unique_ptr<AtomicCopy> file;
    GeotagCopyOutcome outcome;
};

// The copy of WriteGeotaggedCopy under the name given, not yet committed; several
// may be written at once on threads of their own. Throws GeotagError naming the
// photo or the copy.
PendingCopy WritePendingCopy(const QString& photoPath, const GpsFix& fix,
                             const QString& targetFolder, const QString& name);

// Writes a copy of the photo into the folder, under the photo's name, with its
// EXIF GPS tags set from the fix and nothing else changed: the metadata segments
// are rewritten by libexiv2, every byte from the start of scan on is copied as
// it is. The photo is only read; the copy appears whole or not at all. Throws
// GeotagError naming the file.
GeotagCopyOutcome WriteGeotaggedCopy(const QString& photoPath, const QString& targetFolder,
                                     const GpsFix& fix);
