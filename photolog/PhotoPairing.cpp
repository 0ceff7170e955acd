#include "PhotoPairing.h"

#include "EventTime.h"
#include "TriggerLogReader.h"

#include <algorithm>
#include <numeric>
#include <string>

int TimeColumnOf(const TriggerTable& table) {
    return table.FindColumn(QStringLiteral("Time"));
}

namespace {

// " (line L, column C of the log)" when the cell's place is known.
std::string WhereInTheLog(const TriggerTable& table, int col, int row) {
    const std::optional<LogPlace> place = LogPlaceOf(table.Data(), col, row);
    if (!place)
        return {};
    return " (line " + std::to_string(place->line) + ", column " + std::to_string(place->column) +
           " of the log)";
}

} // namespace

EventTimes::EventTimes(const TriggerTable& table, int timeColumn) {
    if (timeColumn < 0)
        throw TimeTextError("The trigger log has no \"Time\" column.");
    times_.reserve(static_cast<size_t>(table.DataRowCount()));
    for (int row = 1; row <= table.DataRowCount(); ++row) {
        try {
            times_.push_back(EventTimeMilliseconds(table.CellUtf8(timeColumn, row)));
        } catch (const TimeTextError& error) {
            throw TimeTextError("Trigger event in row " + std::to_string(row) +
                                WhereInTheLog(table, timeColumn, row) + ": " + error.what());
        }
    }
}

std::int64_t EventTimes::At(int row) const {
    if (row < 1 || row > EventCount())
        throw TimeTextError("There is no trigger event in row " + std::to_string(row) +
                            " (the log has " + std::to_string(EventCount()) + ").");
    return times_[static_cast<size_t>(row - 1)];
}

namespace {

// A pairing's worth, compared by total score and then by the number of pairs:
// the score above the pair count's bits. No pairing has more pairs than there
// are candidates.
using Weight = std::int64_t;
constexpr int kPairCountBits = 24;
static_assert(PhotoPairing::kMostCandidates < (std::int64_t{1} << kPairCountBits));

constexpr Weight OnePair(std::int64_t score) {
    return (score << kPairCountBits) + 1;
}

// The largest weight stored at any event index above a given one (a Fenwick
// tree over the events in reverse).
class WeightAboveTree {
public:
    explicit WeightAboveTree(size_t events) : tree_(events + 1) {}

    void Raise(int event, Weight weight) {
        for (size_t at = Position(event); at < tree_.size(); at += at & (~at + 1))
            tree_[at] = std::max(tree_[at], weight);
    }
    Weight Above(int event) const {
        Weight best = 0;
        for (size_t at = Position(event) - 1; at > 0; at -= at & (~at + 1))
            best = std::max(best, tree_[at]);
        return best;
    }

private:
    size_t Position(int event) const { return tree_.size() - 1 - static_cast<size_t>(event); }

    std::vector<Weight> tree_;
};

// The work behind PhotoPairing: every pair in reach is weighed by the best
// pairing of the later photos it leaves open (latest photo first), then the
// photos take, earliest first, the first event that keeps the best total.
class PairingSolver {
public:
    PairingSolver(const std::vector<std::int64_t>& eventMs,
                  const std::vector<std::int64_t>& photoMs)
        : eventMs_(eventMs), photoMs_(photoMs), timeOrder_(photoMs.size()) {
        std::iota(timeOrder_.begin(), timeOrder_.end(), 0);
        // Most folders list their photos in time order already.
        if (!std::is_sorted(photoMs_.begin(), photoMs_.end()))
            std::stable_sort(timeOrder_.begin(), timeOrder_.end(), [&](int a, int b) {
                return photoMs_[size_t(a)] < photoMs_[size_t(b)];
            });
    }

    std::vector<int> Solve() {
        FindCandidates();
        WeighCandidates();
        return ChooseFirstBest();
    }

private:
    // The events of each photo in reach, ascending, without a list per photo.
    // Photos come in time order, so the window of events in reach only moves on.
    void FindCandidates() {
        // Logs are written in time order, bar a clock step; then the events need
        // no index of their own.
        const bool inTimeOrder = std::is_sorted(eventMs_.begin(), eventMs_.end());
        std::vector<int> byTime;
        if (!inTimeOrder) {
            byTime.resize(eventMs_.size());
            std::iota(byTime.begin(), byTime.end(), 0);
            std::stable_sort(byTime.begin(), byTime.end(), [&](int a, int b) {
                return eventMs_[size_t(a)] < eventMs_[size_t(b)];
            });
        }
        const auto eventAt = [&](size_t i) { return inTimeOrder ? int(i) : byTime[i]; };
        const auto timeAt = [&](size_t i) { return eventMs_[size_t(eventAt(i))]; };
        const auto forEachReach = [&](const auto& use) {
            size_t from = 0, to = 0;
            for (const int photo : timeOrder_) {
                const std::int64_t time = photoMs_[size_t(photo)];
                while (from < eventMs_.size() && timeAt(from) < time - kPairingToleranceMs)
                    ++from;
                to = std::max(to, from);
                while (to < eventMs_.size() && timeAt(to) <= time + kPairingToleranceMs)
                    ++to;
                use(from, to);
            }
        };
        candidateStart_.assign(1, 0);
        std::int64_t total = 0;
        forEachReach([&](size_t from, size_t to) {
            total += static_cast<std::int64_t>(to - from);
            candidateStart_.push_back(
                static_cast<std::uint32_t>(std::min(total, PhotoPairing::kMostCandidates + 1)));
        });
        if (total > PhotoPairing::kMostCandidates)
            throw PairingError(
                "Too many trigger events lie within two seconds of the photos to pair them (" +
                std::to_string(total) + " possible pairs, at most " +
                std::to_string(PhotoPairing::kMostCandidates) + "). Do the log's times move?");
        candidateEvent_.reserve(static_cast<size_t>(total));
        forEachReach([&](size_t from, size_t to) {
            const auto first = candidateEvent_.end() - candidateEvent_.begin();
            for (size_t at = from; at < to; ++at)
                candidateEvent_.push_back(eventAt(at));
            if (!inTimeOrder)
                std::sort(candidateEvent_.begin() + first, candidateEvent_.end());
        });
    }

    void WeighCandidates() {
        candidateWeight_.resize(candidateEvent_.size());
        WeightAboveTree later(eventMs_.size());
        for (size_t rank = timeOrder_.size(); rank-- > 0;) {
            // Pairs of the same photo must not build on one another: all of them
            // are weighed before any is stored.
            for (size_t c = candidateStart_[rank]; c < candidateStart_[rank + 1]; ++c) {
                candidateWeight_[c] =
                    later.Above(candidateEvent_[c]) + OnePair(ScoreOf(rank, candidateEvent_[c]));
                best_ = std::max(best_, candidateWeight_[c]);
            }
            for (size_t c = candidateStart_[rank]; c < candidateStart_[rank + 1]; ++c)
                later.Raise(candidateEvent_[c], candidateWeight_[c]);
        }
    }

    // Among the best pairings, the one that pairs each photo, earliest first,
    // whenever it can, and with the earliest event it can.
    std::vector<int> ChooseFirstBest() const {
        std::vector<int> eventOfPhoto(photoMs_.size(), PhotoPairing::kUnpaired);
        Weight rest = best_;
        int lastEvent = -1;
        for (size_t rank = 0; rank < timeOrder_.size() && rest > 0; ++rank) {
            for (size_t c = candidateStart_[rank]; c < candidateStart_[rank + 1]; ++c) {
                const int event = candidateEvent_[c];
                if (event <= lastEvent || candidateWeight_[c] != rest)
                    continue;
                eventOfPhoto[size_t(timeOrder_[rank])] = event;
                rest -= OnePair(ScoreOf(rank, event));
                lastEvent = event;
                break;
            }
        }
        return eventOfPhoto;
    }

    std::int64_t ScoreOf(size_t rank, int event) const {
        const std::int64_t distance = photoMs_[size_t(timeOrder_[rank])] - eventMs_[size_t(event)];
        return kPairingToleranceMs - (distance < 0 ? -distance : distance);
    }

    const std::vector<std::int64_t>& eventMs_;
    const std::vector<std::int64_t>& photoMs_;
    std::vector<int> timeOrder_; // photo indexes in time order
    // The events in reach of the photo of rank k, ascending:
    // candidateEvent_[candidateStart_[k] .. candidateStart_[k + 1]).
    std::vector<std::uint32_t> candidateStart_;
    std::vector<int> candidateEvent_;
    // The best pairing of this photo and the later ones that uses this pair.
    std::vector<Weight> candidateWeight_;
    Weight best_ = 0;
};

} // namespace

PhotoPairing::PhotoPairing(const std::vector<std::int64_t>& eventMs,
                           const std::vector<std::int64_t>& photoMs)
    : eventOfPhoto_(PairingSolver(eventMs, photoMs).Solve()) {
    pairedCount_ = static_cast<int>(std::count_if(eventOfPhoto_.begin(), eventOfPhoto_.end(),
                                                  [](int event) { return event != kUnpaired; }));
}
