#pragma once

#include "TextLookup.h"
#include "TriggerTable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// What a run's pairing came to, kept to judge it by: every trigger event and
// every photo with its time on the log's clock, and which met which.
struct RunMatching {
    std::vector<std::int64_t> eventMs; // events in table order
    std::vector<std::int64_t> photoMs; // corrected times, photos in name order
    QStringList photoNames;
    std::vector<int> eventOfPhoto; // per photo: the index of its event, -1 when unpaired
};

struct MatchingCounts {
    int paired = 0;
    int triggersWithoutPhoto = 0;
    int photosWithoutTrigger = 0;
};
MatchingCounts CountsOf(const RunMatching& matching);

// One pair: its event's index and photo time minus event time in seconds.
struct PairGap {
    int event = 0;
    double seconds = 0;
};
// In event order.
std::vector<PairGap> GapsOf(const RunMatching& matching);

struct GapSummary {
    double median = 0;  // of the signed gaps
    double largest = 0; // the gap farthest from 0, with its sign
};
std::optional<GapSummary> SummarizeGaps(const std::vector<PairGap>& gaps);

// "Gap photo - trigger: median 0.31 s, largest 0.92 s", or that nothing paired.
QString GapLine(const RunMatching& matching, const TextLookup& lookup);

// "31 paired, 1 trigger without photo, 1 photo without trigger".
QString CountsLine(const MatchingCounts& counts, const TextLookup& lookup);

// Where an event was, in degrees; events without readable numbers have none.
struct GeoPoint {
    double longitude = 0;
    double latitude = 0;
};
// Per event, from the "Longitude" and "Latitude" columns; nothing at all when the
// log lacks either column.
std::optional<std::vector<std::optional<GeoPoint>>> EventPositions(const TriggerTable& table);
