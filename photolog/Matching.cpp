/*
 * Judges a finished pairing: how many events and photos met, how far apart the pairs are, and
 * where the events took place. GapsOf feeds SummarizeGaps, whose median and largest gap GapLine
 * puts into words, while CountsLine does the same for CountsOf. The functions keep no state and
 * work on what they are given.
 */
#include "Matching.h"

#include "ColumnNames.h"
#include "NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace {

QString Seconds(double value) {
    return QString::number(value, 'f', 2);
}

} // namespace

MatchingCounts CountsOf(const RunMatching& matching) {
    MatchingCounts counts;
    for (const int event : matching.eventOfPhoto)
        ++(event < 0 ? counts.photosWithoutTrigger : counts.paired);
    // Relies on an event being paired with at most one photo: 32 events and 31 paired photos leave
    // 1 trigger without a photo.
    counts.triggersWithoutPhoto = static_cast<int>(matching.eventMs.size()) - counts.paired;
    return counts;
}

std::vector<PairGap> GapsOf(const RunMatching& matching) {
    std::vector<PairGap> gaps;
    for (size_t photo = 0; photo < matching.eventOfPhoto.size(); ++photo) {
        const int event = matching.eventOfPhoto[photo];
        if (event >= 0)
            gaps.push_back({event, static_cast<double>(matching.photoMs[photo] -
                                                       matching.eventMs[size_t(event)]) /
                                       1000.0});
    }
    // The pairs were collected in photo order, which need not be the order of their events.
    std::sort(gaps.begin(), gaps.end(),
              [](const PairGap& a, const PairGap& b) { return a.event < b.event; });
    return gaps;
}

std::optional<GapSummary> SummarizeGaps(const std::vector<PairGap>& gaps) {
    if (gaps.empty())
        return std::nullopt;
    std::vector<double> seconds;
    for (const PairGap& gap : gaps)
        seconds.push_back(gap.seconds);
    std::sort(seconds.begin(), seconds.end());
    const size_t middle = seconds.size() / 2;
    // With an even count the two middle gaps are averaged: 0.2, 0.3, 0.5 and 0.9 give 0.4.
    const double median =
        seconds.size() % 2 == 1 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
    // In sorted order the gap farthest from 0 is at one of the ends. For -1.5 and 0.9 it is -1.5;
    // at equal distance the last one, the positive gap, wins.
    const double largest =
        std::abs(seconds.front()) > std::abs(seconds.back()) ? seconds.front() : seconds.back();
    return GapSummary{median, largest};
}

QString GapLine(const RunMatching& matching, const TextLookup& lookup) {
    const std::optional<GapSummary> summary = SummarizeGaps(GapsOf(matching));
    if (!summary)
        return LookedUp(lookup, "Gap photo - trigger: no photo paired");
    return LookedUp(lookup, "Gap photo - trigger: median %1 s, largest %2 s")
        .arg(Seconds(summary->median), Seconds(summary->largest));
}

QString CountsLine(const MatchingCounts& counts, const TextLookup& lookup) {
    const QString paired = LookedUp(lookup, "%1 paired").arg(counts.paired);
    // Singular and plural are separate lookup keys, as a translation may differ in more than one
    // word; 0 takes the plural.
    const QString triggers = counts.triggersWithoutPhoto == 1
                                 ? LookedUp(lookup, "%1 trigger without photo")
                                 : LookedUp(lookup, "%1 triggers without photo");
    const QString photos = counts.photosWithoutTrigger == 1
                               ? LookedUp(lookup, "%1 photo without trigger")
                               : LookedUp(lookup, "%1 photos without trigger");
    return paired + QStringLiteral(", ") + triggers.arg(counts.triggersWithoutPhoto) +
           QStringLiteral(", ") + photos.arg(counts.photosWithoutTrigger);
}

std::optional<std::vector<std::optional<GeoPoint>>> EventPositions(const TriggerTable& table) {
    const int longitude = table.FindColumn(kLongitudeColumn);
    const int latitude = table.FindColumn(kLatitudeColumn);
    if (longitude < 0 || latitude < 0)
        return std::nullopt;
    std::vector<std::optional<GeoPoint>> positions;
    positions.reserve(static_cast<size_t>(table.DataRowCount()));
    // Each data row adds exactly one entry, empty or not, so that an index here is the event's
    // index: row 1 is event 0.
    for (int row = 1; row <= table.DataRowCount(); ++row) {
        const std::optional<double> x = ParseDouble(table.CellUtf8(longitude, row));
        const std::optional<double> y = ParseDouble(table.CellUtf8(latitude, row));
        // A NaN fails both comparisons and so counts as no position, like text that is not a
        // number.
        if (x && y && std::abs(*x) <= 180 && std::abs(*y) <= 90)
            positions.push_back(GeoPoint{*x, *y});
        else
            positions.push_back(std::nullopt);
    }
    return positions;
}
