#include "PhotoPairing.h"

#include "EventTime.h"
#include "PhotologFormat.h"

#include <cmath>
#include <limits>

int StartRowOfCounter(double startCounter) {
    const double row = std::trunc(startCounter);
    if (!(row > std::numeric_limits<int>::min())) // NaN too
        return std::numeric_limits<int>::min();
    if (row >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(row);
}

int TimeColumnOf(const TriggerTable& table) {
    return table.FindColumn(QStringLiteral("Time"));
}

EventTimes::EventTimes(const TriggerTable& table, int timeColumn)
    : table_(table), timeColumn_(timeColumn), eventCount_(table.DataRowCount()),
      times_(static_cast<size_t>(eventCount_) + 1) {}

std::int64_t EventTimes::At(int row) {
    if (timeColumn_ < 0)
        throw TimeTextError("The trigger log has no \"Time\" column.");
    if (row < 1 || row > eventCount_)
        throw TimeTextError("There is no trigger event in row " + std::to_string(row) +
                            " (the log has " + std::to_string(eventCount_) + ").");
    std::optional<std::int64_t>& time = times_[static_cast<size_t>(row)];
    if (!time) {
        try {
            time = EventTimeMilliseconds(table_.CellUtf8(timeColumn_, row));
        } catch (const TimeTextError& error) {
            throw TimeTextError("Trigger event in row " + std::to_string(row) + ": " +
                                error.what());
        }
    }
    return *time;
}

PhotoPairing::PhotoPairing(const TriggerTable& table, EventTimes& times, std::vector<bool> switches,
                           int dataSeperator)
    : table_(table), times_(times), switches_(std::move(switches)), dataSeperator_(dataSeperator) {}

int PhotoPairing::FirstEventFrom(std::int64_t lowerMs) {
    const bool resumes = lastSearch_.pointer == eventPointer_ && lowerMs >= lastSearch_.lowerMs;
    int row = resumes ? lastSearch_.stoppedAt : eventPointer_ + 1;
    while (row <= times_.EventCount() && times_.At(row) < lowerMs)
        ++row;
    lastSearch_ = {eventPointer_, lowerMs, row};
    return row <= times_.EventCount() ? row : 0;
}

QString PhotoPairing::Pair(std::int64_t correctedTimeMs) {
    const int candidate = FirstEventFrom(correctedTimeMs - kPairingToleranceMs);
    if (candidate == 0 || times_.At(candidate) > correctedTimeMs + kPairingToleranceMs)
        return {};
    QString tail = RowTail(table_, candidate, switches_, dataSeperator_);
    // With nothing switched on there is nothing to write, and the photo counts
    // as not paired.
    if (tail.isEmpty())
        return {};
    eventPointer_ = candidate;
    ++pairedCount_;
    return tail;
}
