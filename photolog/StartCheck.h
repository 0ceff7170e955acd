#pragma once

#include "Matching.h"
#include "TextLookup.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TriggerTable;

// Whether the start counter names the event the selected photo was taken at.
// Named a few events off, on regular triggering every photo still pairs, that
// many trigger spacings from where it was taken; so the pairing is made again
// with the selected photo at each event from kReach before to kReach after the
// named one, and the candidates are compared by the photos' own GPS positions (when
// at least kFewestPhotoPositions paired photos carry one and those positions
// describe this flight) or else by how many photos lie close to their event
// with the clock difference re-estimated.
class StartCheck {
public:
    static constexpr int kReach = 10;                // events either side of the named one
    static constexpr int kFewestPhotoPositions = 10; // paired photos with GPS for the positions

    // What the run has, all in its own terms; photos in the run's order.
    struct Flight {
        std::vector<std::int64_t> eventMs;  // events in table order
        std::vector<std::int64_t> takenMs;  // the photos' own times (no time: far off)
        std::int64_t selectedMs = 0;        // the selected photo's own time
        int namedEvent = 0;                 // index of the event the counter names
        std::vector<int> namedEventOfPhoto; // the run's pairing
        std::vector<std::optional<GeoPoint>> eventPositions; // per event; empty: none
        std::vector<std::optional<GeoPoint>> photoPositions; // per photo; empty: none read
        // The run's pairing of photos at the given corrected times; called on
        // several threads at once.
        std::function<std::vector<int>(const std::vector<std::int64_t>&)> pair;
        // The counter that names an event, as the user would type it; none when
        // no counter leads back to that event.
        std::function<std::optional<int>(int event)> counterOf;
    };

    enum class Signal { PhotoPositions, Timing };
    enum class Verdict { Confirmed, OtherFitsBetter, CannotTell };
    // Why photo positions that were there did not decide: a camera GPS that
    // kept a stale fix, or copies of one stamped photo, say nothing of the
    // flight, and medians hundreds of kilometres off differ by noise alone.
    enum class SetAside {
        None,
        FarFromEvents, // even the closest candidate's median lies far off
        AtOnePoint,    // the photos do not spread along the flight as the events do
    };

    struct Candidate {
        int event = 0;   // index in table order
        int counter = 0; // names it
        bool named = false;
        int paired = 0;
        std::optional<double> medianMetres; // photo positions; none without pairs that have them
        int withinTau = 0;                  // timing
    };

    struct Result {
        Signal signal = Signal::Timing;
        Verdict verdict = Verdict::CannotTell;
        std::vector<Candidate> candidates; // in table order
        int named = 0;                     // index into candidates
        int best = -1;                     // index into candidates; -1: none clearly best
        double tauSeconds = 0;
        int photos = 0;    // with a time
        double margin = 0; // what the best must beat the others by: metres or photos
        SetAside positionsSetAside = SetAside::None;
        QString notRunBecause;          // the check could not run (no thread, no memory): why
        double closestMedianMetres = 0; // of the candidates, when positions were measured
        bool OnlyOneCandidate() const { return candidates.size() < 2; }
        const Candidate& Named() const { return candidates[size_t(named)]; }
        // The counter to suggest; none unless another candidate fits better.
        std::optional<int> SuggestedCounter() const;
    };

    static Result Run(const Flight& flight);
    // The result of a check that could not run: "cannot tell", and why.
    static Result NotRun(const QString& because);

    // Positions that differ by less are not told apart, whatever the spacing.
    static constexpr double kLeastMetres = 5;
    // Of the median distance between consecutive events.
    static constexpr double kSpacingShare = 0.3;
    static constexpr int kLeastPhotos = 3;
    static constexpr double kPhotoShare = 0.02;
    // Tau: how close to its event a photo counts, with and without fractions
    // of a second on both clocks.
    static constexpr double kFineTauSeconds = 0.3;
    static constexpr double kCoarseTauSeconds = 1.0;

    // Photo positions describe the flight only when the closest candidate's
    // median lies within max(kNearMetres, kNearSpacings x the median distance
    // between consecutive events): a good camera GPS (noise and lag of up to
    // 10 m each) stays well inside, a counter off by one lies one spacing off,
    // and a stale fix lies as far as home is.
    static constexpr double kNearMetres = 50;
    static constexpr double kNearSpacings = 2;
    // ... and only when the paired photos' positions spread at least this share
    // of what their events' positions spread (median distance from their median
    // point): a stale fix does not spread at all, noise and lag hardly change it.
    static constexpr double kLeastSpreadShare = 0.5;
};

// The counter of an event as StartEventRow reads it back: its Counter cell as a
// whole number, or its row without a Counter column.
std::function<std::optional<int>(int event)> CounterNaming(const TriggerTable& table);

// Distance on the ground in metres.
double GroundMetres(const GeoPoint& a, const GeoPoint& b);

// "Start counter check: confirmed (photo positions: median 3.1 m)".
QString StartCheckLine(const StartCheck::Result& result, const TextLookup& lookup);
// The verdict alone: "confirmed", "the photos fit counter 247 better", "cannot tell".
QString StartCheckVerdict(const StartCheck::Result& result, const TextLookup& lookup);
// The brackets' text alone.
QString StartCheckEvidence(const StartCheck::Result& result, const TextLookup& lookup);
// One candidate's signal: "3.1 m" or "28 within 0.3 s".
QString CandidateSignal(const StartCheck::Result& result, const StartCheck::Candidate& candidate,
                        const TextLookup& lookup);
// "The photos fit counter 247 better than 246: run again with --start 247." for a
// command line.
QString StartCheckAdvice(const StartCheck::Result& result, const TextLookup& lookup);
