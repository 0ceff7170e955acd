#pragma once

#include "TriggerTable.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// A photo pairs with an event whose time lies within this distance of the
// photo's corrected time, both bounds included.
constexpr std::int64_t kPairingToleranceMs = 2000;

// The start row: the start counter with its fraction cut off, used directly as a
// row of the table.
int StartRowOfCounter(double startCounter);

// The column whose name is "Time", ignoring letter case, leftmost; -1 if none.
int TimeColumnOf(const TriggerTable& table);

// The times of the trigger events in whole milliseconds, each read from its
// time text once, when first needed. Rows are grid rows, 1 the first event.
class EventTimes {
public:
    EventTimes(const TriggerTable& table, int timeColumn);

    int EventCount() const { return eventCount_; }
    // Throws TimeTextError naming the row and its text when the text does not
    // read, or when there is no time column or no such row.
    std::int64_t At(int row);

private:
    const TriggerTable& table_;
    int timeColumn_;
    int eventCount_;
    std::vector<std::optional<std::int64_t>> times_;
};

// Pairs photos, in their order, with the trigger events in table order. Starting
// at the event after the last paired one, events that lie before a photo's
// window are passed over (they had no photo); the first one at or after the
// window's lower bound pairs when it lies within the window. A photo that does
// not pair leaves the event pointer where it was.
class PhotoPairing {
public:
    PhotoPairing(const TriggerTable& table, EventTimes& times, std::vector<bool> switches,
                 int dataSeperator);

    // The row tail of the paired event, or empty text when the photo does not
    // pair; correctedTime is the photo's time plus the clock difference.
    QString Pair(std::int64_t correctedTimeMs);

    // The row of the event paired last; 0 before the first pair.
    int EventPointer() const { return eventPointer_; }
    int PairedCount() const { return pairedCount_; }

private:
    // The first event after the pointer not before lower; 0 when there is none.
    int FirstEventFrom(std::int64_t lowerMs);

    // Where the last search stopped. While the pointer stands and the lower
    // bound does not fall, the events it passed over lie before the new bound
    // too, so photos that pair with nothing (a wrong clock, photos past the log's
    // end) do not scan the rest of the log once each.
    struct LastSearch {
        int pointer = -1;
        std::int64_t lowerMs = 0;
        int stoppedAt = 0; // the row found, or one past the last event
    };

    const TriggerTable& table_;
    EventTimes& times_;
    std::vector<bool> switches_;
    int dataSeperator_;
    int eventPointer_ = 0;
    int pairedCount_ = 0;
    LastSearch lastSearch_;
};
