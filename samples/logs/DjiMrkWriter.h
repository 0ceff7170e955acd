#pragma once

#include "CameraEvents.h"

#include <string>
#include <vector>

// How a DJI timestamp file is laid out; the defaults are DJI's own.
struct DjiMrkWriteOptions {
    std::string separator = "\t"; // blanks in copies that passed through other tools
    std::string lineEnd = "\r\n";
    // Every nth line (n from 1) is a placeholder in place of its event, as written
    // while the receiver had no time: GPS week 0, time 0, position 0; 0: none.
    int placeholderEvery = 0;
};

// The lines of a "*_Timestamp.MRK" for the events: index the counter, GPS time
// of week and week from the UTC time, the position as Lat/Lon/Ellh (gpsAltitude,
// ellipsoidal), the standard deviations, fix quality and offsets from the
// extras in DjiMrk.h's order where finite, else those of a fixed RTK solution.
std::string DjiMrkBytes(const std::vector<CameraEvent>& events,
                        const DjiMrkWriteOptions& options = {});
