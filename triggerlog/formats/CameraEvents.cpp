/*
 * Turns the camera events of a log into a trigger table whose cells are all text.
 * CameraInstancesOf counts the events of each camera, so that a caller can pick one, and
 * TableOfEvents writes a row of names and then that camera's rows. A cell's text is first appended
 * to the table, and the reference this returns is put into the row. FloatAsDecimal serves readers
 * whose logs store values as floats.
 */
#include "CameraEvents.h"

#include "GpsTime.h"
#include "NumberFormat.h"

#include <charconv>
#include <cmath>
#include <map>

namespace {

constexpr int kStandardColumns = 7;
constexpr const char* kStandardNames[kStandardColumns] = {
    "Counter",         "Time",        "Longitude", "Latitude", "GPSAltitude[m](raw)",
    "BaroAltitude[m]", "Compass[deg]"};

// NaN, which marks a missing value, and infinities both become an empty cell.
TriggerTableData::CellRef NumberCell(TriggerTableData& table, double value) {
    if (!std::isfinite(value))
        return table.Append({});
    char text[kGeneralTextMax];
    return table.Append(std::string_view(text, FormatGeneralTo(value, text)));
}

TriggerTableData::CellRef TimeCell(TriggerTableData& table, std::int64_t utcMs) {
    char text[kUtcTimeTextMax];
    return table.Append(std::string_view(text, UtcTimeTextTo(utcMs, text)));
}

bool FitsCounter(std::int64_t counter) {
    return counter >= std::numeric_limits<std::int32_t>::min() &&
           counter <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

double FloatAsDecimal(float value) {
    if (!std::isfinite(value))
        return kNoValue;
    // Both ways without the locale: strtod would read "158.37" as 158 in German.
    char text[32];
    // The shortest form of a float fits well within 32 characters. No terminating zero is written,
    // so the end pointer bounds the text for from_chars.
    const char* const end = std::to_chars(text, text + sizeof text, value).ptr;
    double decimal = kNoValue;
    std::from_chars(text, end, decimal);
    return decimal;
}

std::vector<CameraInstance> CameraInstancesOf(const std::vector<CameraEvent>& events) {
    // The map keeps the cameras sorted by number, whatever order the events come in.
    std::map<int, int> counts;
    for (const CameraEvent& event : events)
        ++counts[event.instance];
    std::vector<CameraInstance> instances;
    for (const auto& [instance, count] : counts)
        instances.push_back({instance, count});
    return instances;
}

TriggerTableData TableOfEvents(const FlightLogEvents& log, int instance) {
    // Each event has room for only 8 extras, so further names are dropped: 10 names give 8 extras
    // and 15 columns.
    const int extras = static_cast<int>(std::min<size_t>(log.extraNames.size(), kMaxExtraColumns));
    const int columns = kStandardColumns + extras;
    TriggerTableData table;
    table.Reset(columns, 0);
    // One row more for the names; the events of other cameras make this an upper bound.
    table.ReserveRows(log.events.size() + 1);
    std::vector<TriggerTableData::CellRef> cells(static_cast<size_t>(columns));
    for (int c = 0; c < kStandardColumns; ++c)
        cells[static_cast<size_t>(c)] = table.Append(kStandardNames[c]);
    for (int c = 0; c < extras; ++c)
        cells[static_cast<size_t>(kStandardColumns + c)] =
            table.Append(log.extraNames[static_cast<size_t>(c)]);
    table.AddRow(cells.data());
    for (const CameraEvent& event : log.events) {
        // Skipped before anything is appended, so a left-out event adds no text to the table.
        if (event.instance != instance || !FitsCounter(event.counter))
            continue;
        cells[0] = table.Append(std::to_string(event.counter));
        cells[1] = TimeCell(table, event.utcMs);
        cells[2] = NumberCell(table, event.longitude);
        cells[3] = NumberCell(table, event.latitude);
        cells[4] = NumberCell(table, event.gpsAltitude);
        cells[5] = NumberCell(table, event.baroAltitude);
        cells[6] = NumberCell(table, event.compass);
        for (int c = 0; c < extras; ++c)
            cells[static_cast<size_t>(kStandardColumns + c)] =
                NumberCell(table, event.extras[static_cast<size_t>(c)]);
        table.AddRow(cells.data());
    }
    return table;
}
