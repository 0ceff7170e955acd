#pragma once

#include "TriggerTable.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

// A photo and an event can pair when the event lies within this distance of the
// photo's corrected time, both bounds included.
constexpr std::int64_t kPairingToleranceMs = 2000;

// The column whose name is "Time", ignoring letter case, leftmost; -1 if none.
int TimeColumnOf(const TriggerTable& table);

// The times of all trigger events in whole milliseconds, in table order, read
// once when made: an unreadable one ends a run before any photo is paired,
// whichever photos would have reached it. Throws TimeTextError naming the row and
// its text, or when there is no time column.
class EventTimes {
public:
    EventTimes(const TriggerTable& table, int timeColumn);

    int EventCount() const { return static_cast<int>(times_.size()); }
    // Rows are grid rows, 1 the first event. Throws TimeTextError for no such row.
    std::int64_t At(int row) const;
    // Index 0 is the first event.
    const std::vector<std::int64_t>& All() const { return times_; }

private:
    std::vector<std::int64_t> times_;
};

// More candidate pairs than can be weighed in reasonable memory and time: a log
// whose times barely move, against thousands of photos taken at once.
class PairingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which trigger event each photo was taken at. Photos are taken in time order
// (ties in the order given); events stay in table order. A photo and an event
// can pair when they lie within kPairingToleranceMs, each pair scoring the
// tolerance less their distance. Of all pairings that keep the order (of two
// paired photos, the earlier has the earlier event) the one chosen has the
// highest total score; then the most pairs; then, at the first photo where two
// differ, the one that pairs that photo, and then with the earlier event. So a
// stray photo, a missed trigger or triggers a second apart cannot shift every
// later photo onto the wrong event, as taking the next event in reach would.
class PhotoPairing {
public:
    static constexpr int kUnpaired = -1;

    // eventMs: the events' times in table order; photoMs: the photos' corrected
    // times. Throws PairingError beyond kMostCandidates.
    PhotoPairing(const std::vector<std::int64_t>& eventMs,
                 const std::vector<std::int64_t>& photoMs);

    // Per photo, in the order given: the index of its event, or kUnpaired.
    const std::vector<int>& EventOfPhoto() const { return eventOfPhoto_; }
    int PairedCount() const { return pairedCount_; }

    // Candidate pairs weighed at most: some hundred megabytes.
    static constexpr std::int64_t kMostCandidates = 16'000'000;

private:
    std::vector<int> eventOfPhoto_;
    int pairedCount_ = 0;
};
