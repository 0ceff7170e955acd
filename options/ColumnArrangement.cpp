/*
 * Brings the trigger table's columns and their switches into the arrangement an output layout
 * wants. Columns move only by exchanging two of them in SwapColumnInto, while switches belong to
 * positions and change only through the caller's setter. ApplyPreset and RestoreUserFormat
 * therefore bring a column into place before they give that position its final switch state.
 * HasRequiredColumns and HeaderWarningText only test a header and word the complaint, and
 * MovedSwitchStates works on a plain vector, apart from the table.
 */
#include "ColumnArrangement.h"

#include "ColumnNames.h"
#include "TriggerTable.h"

#include <algorithm>

namespace {

QStringList SwitchedOnColumns(DataFormat preset) {
    switch (preset) {
    case Pix4D:
        return {kLatitudeColumn, kLongitudeColumn, kBaroAltitudeColumn};
    case OpenDroneMap:
        return {kLatitudeColumn, kLongitudeColumn, kGpsAltitudeColumn};
    default:
        return {kLatitudeColumn, kLongitudeColumn, kGpsAltitudeColumn, kBaroAltitudeColumn,
                kCompassColumn};
    }
}

int PresetSeparator(DataFormat preset) {
    switch (preset) {
    case Pix4D:
        return Comma;
    case OpenDroneMap:
        return Space;
    default:
        return Tabulator;
    }
}

} // namespace

const QStringList& PresetColumnNames() {
    static const QStringList names{
        QStringLiteral("Counter"), QStringLiteral("Time"), kLongitudeColumn, kLatitudeColumn,
        kGpsAltitudeColumn,        kBaroAltitudeColumn,    kCompassColumn};
    return names;
}

const QStringList& RequiredColumnNames(int dataFormat) {
    static const QStringList position{kLatitudeColumn, kLongitudeColumn, kGpsAltitudeColumn};
    static const QStringList all{kLatitudeColumn, kLongitudeColumn, kGpsAltitudeColumn,
                                 kBaroAltitudeColumn, kCompassColumn};
    // UserDefined and an index of -1 get the full list too.
    return dataFormat == OpenDroneMap ? position : all;
}

bool HasRequiredColumns(const TriggerTable& table, int dataFormat) {
    const QStringList& names = RequiredColumnNames(dataFormat);
    return std::all_of(names.begin(), names.end(),
                       [&table](const QString& name) { return table.FindColumn(name) >= 0; });
}

QString HeaderWarningText(int dataFormat) {
    const QString expected = dataFormat == OpenDroneMap
                                 ? QStringLiteral("Longitude;Latitude;GPSAltitude[m](raw)")
                                 : QStringLiteral("Longitude;Latitude;GPSAltitude[m](raw);"
                                                  "BaroAltitude[m];Compass[deg]");
    return QStringLiteral("WARNING: Could not parse header information!\n\nExpected: ") + expected;
}

void SwapColumnInto(TriggerTable& table, const QString& name, int position) {
    const int from = table.FindColumn(name);
    // A name that is not found gives a negative index. The position itself is not checked here;
    // both callers keep it below the column count.
    if (from < 0 || from == position)
        return;
    table.SwapColumns(from, position);
}

int ApplyPreset(TriggerTable& table, DataFormat preset, const SetColumnSwitch& setSwitch) {
    for (int c = 0; c < table.ColCount(); ++c)
        setSwitch(c, false);
    const QStringList& names = PresetColumnNames();
    // A log without "Counter" or "Time" can have fewer columns than the preset
    // has places; exchanges into places that do not exist would leave a named
    // column out of order, so its named columns go from the left instead.
    const bool everyPlaceExists = table.ColCount() >= names.size();
    // Places fill from the left, so a later exchange does not disturb a name already placed. With
    // seven or more columns a missing name still uses up its place: without "Time", Longitude goes
    // to 2. With just the five measured columns, Longitude goes to 0 and Compass to 4.
    int position = 0;
    for (const QString& name : names) {
        if (everyPlaceExists || table.FindColumn(name) >= 0)
            SwapColumnInto(table, name, position++);
    }
    for (const QString& name : SwitchedOnColumns(preset)) {
        // Looked up afresh, because the exchanges may have moved the column and the switch is set
        // by position.
        const int position = table.FindColumn(name);
        if (position >= 0)
            setSwitch(position, true);
    }
    return PresetSeparator(preset);
}

void RestoreUserFormat(TriggerTable& table, const std::vector<StoredColumn>& stored,
                       const SetColumnSwitch& setSwitch) {
    const int count = std::min(table.ColCount(), static_cast<int>(stored.size()));
    for (int k = 0; k < count; ++k) {
        const StoredColumn& column = stored[static_cast<size_t>(k)];
        // An empty name means nothing was stored for the position; it must not
        // pull in a column whose header happens to be empty.
        if (!column.name.isEmpty())
            SwapColumnInto(table, column.name, k);
        setSwitch(k, column.enabled);
    }
}

std::vector<bool> MovedSwitchStates(std::vector<bool> states, int from, int to) {
    const int count = static_cast<int>(states.size());
    if (from < 0 || to < 0 || from >= count || to >= count)
        return states;
    // Rotating only the span between the two positions leaves the rest alone: A B C D moved from 0
    // to 2 gives B C A D, and from 2 to 0 gives C A B D.
    if (from < to)
        std::rotate(states.begin() + from, states.begin() + from + 1, states.begin() + to + 1);
    else if (to < from)
        std::rotate(states.begin() + to, states.begin() + from, states.begin() + from + 1);
    return states;
}
