#pragma once

#include "GpsValues.h"
#include "Matching.h"
#include "OutputRun.h"

#include <QString>

#include <optional>

class TriggerTable;

// The log's columns the GPS tags come from, found by name as the presets find
// theirs; altitude and compass are -1 when the log has none.
struct GeotagColumns {
    int longitude = -1;
    int latitude = -1;
    int altitude = -1;
    int compass = -1;
};
// Nothing when the log lacks Longitude or Latitude.
std::optional<GeotagColumns> GeotagColumnsOf(const TriggerTable& table);

// The fix of a table row (1 is the first event); nothing when its position
// cannot be read. An unreadable altitude or heading is left out.
std::optional<GpsFix> FixOfRow(const TriggerTable& table, const GeotagColumns& columns, int row);

// What keeps a run from geotagging into the target folder, checked before
// anything is written: a log without positions, or the photo folder itself as
// the target. The message in the lookup's language.
std::optional<QString> GeotagRefusal(const TriggerTable& table, const QString& photoFolder,
                                     const QString& targetFolder, const TextLookup& lookup);

struct GeotagResult {
    int written = 0;
    int hadGpsTags = 0; // copies whose photo had GPS tags of its own
    bool stopped = false;
    QString fault; // the first fault's message; empty when there was none
};

// Writes a geotagged copy of every photo the run paired into the target folder
// (made when missing), reporting in the view; unpaired photos are listed, not
// copied. Stops between photos when asked. A photo that cannot be read is
// reported and passed over; a fault of the target folder ends the run.
GeotagResult GeotagPairedPhotos(const TriggerTable& table, const RunMatching& matching,
                                const QString& photoFolder, const QString& targetFolder,
                                OutputRunView& view, const TextLookup& lookup);
