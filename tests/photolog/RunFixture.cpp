/*
 * Writes a sample flight into the temporary folder, reads its log back into the table and builds
 * run settings for one of its photos.
 */
#include "RunFixture.h"

#include "TriggerLogReader.h"

#include <stdexcept>

FlightFixture::FlightFixture(const SampleFlightPlan& plan) {
    flight = WriteSampleFlight(dir.path(), plan);
    TriggerLogParse parse = ReadTriggerLogFile(flight.logPath);
    // A log that does not parse throws here, so no test runs against an empty table.
    if (!parse.table)
        throw std::runtime_error("sample log does not load: " + parse.problem);
    table.ReplaceData(std::move(*parse.table));
}

OutputRunSettings FlightFixture::SettingsFrom(int photoIndex) const {
    OutputRunSettings settings;
    settings.photoPath = flight.photoPaths[photoIndex];
    settings.startCounter = flight.photoEvents[static_cast<size_t>(photoIndex)];
    settings.outputName = QStringLiteral("photolog.txt");
    settings.dataFormat = 0;
    settings.dataSeperator = 0;
    settings.switches = {false, true, true, true, false, false, false};
    return settings;
}
