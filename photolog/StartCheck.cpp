/*
 * Judges whether the selected photo really belongs to the event the start counter names, and puts
 * the judgement into words. Run measures the named event and its neighbours with CandidateMeasure,
 * each as if the selected photo had been taken there, and collects them in table order. Photo
 * positions decide when enough pairs carry them and JudgePhotoPositions does not set them aside;
 * otherwise the count of photos close to their event decides. ClearlyBest then has to find a
 * winner by a margin, or the verdict stays "cannot tell". The text functions below only read the
 * finished Result, and those that need the named candidate or a rival first rule out a result
 * without one.
 */
#include "StartCheck.h"

#include "NumberFormat.h"
#include "OtherCore.h"
#include "StartEvent.h"
#include "TriggerTable.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <numbers>
#include <system_error>

namespace {

using Candidate = StartCheck::Candidate;
using Result = StartCheck::Result;

// Stands for "no median distance": it loses to every measured median in a minimum and, negated, in
// a comparison of worth.
constexpr double kNone = std::numeric_limits<double>::infinity();
// From this many photos on, the candidates other than the named one get threads; with 19,999
// photos all are measured on the calling thread.
constexpr size_t kPhotosWorthAThread = 20'000;

// Reorders `values`, which must not be empty: callers check that first, as `middle` would
// otherwise point past the end. An even count gives the midpoint of the two middle values, cut to
// a whole number for integers: 3 and 6 give 3 + 3 / 2 = 4.
template <typename T> T MedianOf(std::vector<T>& values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1)
        return *middle;
    // nth_element leaves nothing larger before `middle`, so the largest value there is the lower
    // of the two middle ones.
    const T below = *std::max_element(values.begin(), middle);
    return below + (*middle - below) / 2;
}

// Times are in milliseconds; a single one off the whole second shows that the clock records
// fractions.
bool CarriesFractions(const std::vector<std::int64_t>& ms) {
    return std::any_of(ms.begin(), ms.end(), [](std::int64_t t) { return t % 1000 != 0; });
}

// Median distance between consecutive events that both have a position.
double EventSpacing(const std::vector<std::optional<GeoPoint>>& positions) {
    // An event without a position drops both steps that touch it, so no step bridges a gap and
    // counts as a longer spacing.
    std::vector<double> steps;
    for (size_t i = 1; i < positions.size(); ++i)
        if (positions[i - 1] && positions[i])
            steps.push_back(GroundMetres(*positions[i - 1], *positions[i]));
    // Without any step the spacing is 0, and the limits derived from it in Run fall back to their
    // fixed least values.
    return steps.empty() ? 0 : MedianOf(steps);
}

// Paired photos whose own position and whose event's position are both known.
int PairsWithPositions(const StartCheck::Flight& flight, const std::vector<int>& eventOfPhoto) {
    // An empty list means that no positions exist at all, so it must not be indexed below.
    if (flight.photoPositions.empty() || flight.eventPositions.empty())
        return 0;
    int pairs = 0;
    for (size_t photo = 0; photo < eventOfPhoto.size(); ++photo) {
        const int event = eventOfPhoto[photo];
        // A negative event marks an unpaired photo; testing it first keeps it from being used as
        // an index.
        pairs += event >= 0 && flight.photoPositions[photo] && flight.eventPositions[size_t(event)];
    }
    return pairs;
}

// Measures one candidate at a time. It changes no member while measuring, so one instance serves
// all the threads Run starts; it refers to the flight instead of copying it, so the flight must
// outlive it.
class CandidateMeasure {
public:
    CandidateMeasure(const StartCheck::Flight& flight, std::int64_t tauMs)
        : flight_(flight), tauMs_(tauMs) {}

    Candidate Measure(int event) const {
        Candidate candidate;
        candidate.event = event;
        candidate.named = event == flight_.namedEvent;
        // Setting the selected photo on the candidate event fixes the clock difference for all
        // photos. With the event at 50,000 ms and the selected photo at 47,000 ms the offset is
        // 3,000 ms, and a photo taken at 52,000 ms moves to 55,000 ms.
        const std::int64_t offset = flight_.eventMs[size_t(event)] - flight_.selectedMs;
        std::vector<std::int64_t> corrected(flight_.takenMs.size());
        std::transform(flight_.takenMs.begin(), flight_.takenMs.end(), corrected.begin(),
                       [&](std::int64_t taken) { return taken + offset; });
        // The run has already paired the photos for the named event, so that pairing is reused;
        // only the other candidates pay for a new one.
        const std::vector<int> eventOfPhoto =
            candidate.named ? flight_.namedEventOfPhoto : flight_.pair(corrected);
        std::vector<std::int64_t> gaps;
        std::vector<double> metres;
        for (size_t photo = 0; photo < eventOfPhoto.size(); ++photo) {
            const int paired = eventOfPhoto[photo];
            if (paired < 0)
                continue;
            // Signed, so that a shift common to all photos shows up as the median gap and
            // WithinTau can take it out.
            gaps.push_back(corrected[photo] - flight_.eventMs[size_t(paired)]);
            if (!flight_.photoPositions.empty() && !flight_.eventPositions.empty())
                if (const auto& own = flight_.photoPositions[photo])
                    if (const auto& logged = flight_.eventPositions[size_t(paired)])
                        metres.push_back(GroundMetres(*own, *logged));
        }
        candidate.paired = static_cast<int>(gaps.size());
        // Left unset when no pair has both positions, which the comparisons read as infinitely
        // far.
        if (!metres.empty())
            candidate.medianMetres = MedianOf(metres);
        candidate.withinTau = WithinTau(gaps);
        return candidate;
    }

private:
    // Photos within tau of their event once the clock difference is set to
    // the candidate's median gap.
    int WithinTau(std::vector<std::int64_t>& gaps) const {
        // MedianOf needs at least one gap.
        if (gaps.empty())
            return 0;
        // The selected photo's own delay is in every gap, so closeness is counted from the median
        // gap and not from zero. Gaps of 100, 120 and 900 ms have the median 120; with a tau of
        // 300 ms the first two count and the third, 780 ms off, does not.
        const std::int64_t refined = MedianOf(gaps);
        return static_cast<int>(std::count_if(gaps.begin(), gaps.end(), [&](std::int64_t gap) {
            return std::llabs(gap - refined) <= tauMs_;
        }));
    }

    const StartCheck::Flight& flight_;
    std::int64_t tauMs_;
};

// Median distance of the points from their median point.
double SpreadOf(const std::vector<GeoPoint>& points) {
    // No points count as no spread, and MedianOf could not take an empty list.
    if (points.empty())
        return 0;
    std::vector<double> longitudes, latitudes, distances;
    for (const GeoPoint& point : points) {
        longitudes.push_back(point.longitude);
        latitudes.push_back(point.latitude);
    }
    // The medians are taken per axis, so the middle need not be one of the points; a few stray
    // fixes hardly move it, as they would a mean.
    const GeoPoint middle{MedianOf(longitudes), MedianOf(latitudes)};
    for (const GeoPoint& point : points)
        distances.push_back(GroundMetres(point, middle));
    return MedianOf(distances);
}

// Whether the photos' positions spread over the ground as their events' do.
bool PhotosSpreadAsEvents(const StartCheck::Flight& flight) {
    // Both lists are filled from the same pairs, so the two spreads compare the same stretch of
    // flight. The position lists are indexed unchecked: Run gets here only after
    // PairsWithPositions has found both filled.
    std::vector<GeoPoint> photos, events;
    for (size_t photo = 0; photo < flight.namedEventOfPhoto.size(); ++photo) {
        const int event = flight.namedEventOfPhoto[photo];
        if (event < 0 || !flight.photoPositions[photo] || !flight.eventPositions[size_t(event)])
            continue;
        photos.push_back(*flight.photoPositions[photo]);
        events.push_back(*flight.eventPositions[size_t(event)]);
    }
    // With events spread by 200 m the photos must spread by at least 100 m.
    return SpreadOf(photos) >= StartCheck::kLeastSpreadShare * SpreadOf(events);
}

// Whether photo positions may decide, given the candidates measured by them.
StartCheck::SetAside JudgePhotoPositions(const StartCheck::Flight& flight, double eventSpacing,
                                         Result& result) {
    // Set before either early return, since SetAsideText shows this distance. The named candidate
    // uses the pairing in which Run has just counted enough positions, so its median is finite.
    result.closestMedianMetres = kNone;
    for (const Candidate& candidate : result.candidates)
        result.closestMedianMetres =
            std::min(result.closestMedianMetres, candidate.medianMetres.value_or(kNone));
    // Events 25 m apart give a limit of 50 m, events 40 m apart one of 80 m.
    const double near = std::max(StartCheck::kNearMetres, StartCheck::kNearSpacings * eventSpacing);
    if (!(result.closestMedianMetres <= near))
        return StartCheck::SetAside::FarFromEvents;
    // Checked after the distance: a stale fix at home is reported as far away, and only one near
    // the flight as a single point.
    if (!PhotosSpreadAsEvents(flight))
        return StartCheck::SetAside::AtOnePoint;
    return StartCheck::SetAside::None;
}

// The candidate that beats every other by at least the margin, or -1; `worth`
// is higher for a better fit.
template <typename Worth>
int ClearlyBest(const std::vector<Candidate>& candidates, double margin, Worth worth) {
    // On a tie the first candidate stays best, and the margin below then rejects it. A list of
    // one, or an empty one, yields 0, which Run discards.
    int best = 0;
    for (size_t i = 1; i < candidates.size(); ++i)
        if (worth(candidates[i]) > worth(candidates[size_t(best)]))
            best = static_cast<int>(i);
    // Every other candidate must trail by the margin, not just the runner-up in table order.
    // Medians of 3 m and 28 m are worth -3 and -28, a lead of 25 that passes a margin of 7.5. A
    // candidate without a median trails a finite best by infinity.
    for (size_t i = 0; i < candidates.size(); ++i)
        if (int(i) != best && !(worth(candidates[size_t(best)]) - worth(candidates[i]) >= margin))
            return -1;
    return best;
}

} // namespace

// The haversine formula on a sphere; one degree of latitude comes to about 111.2 km. Longitudes
// either side of 180 degrees need no special case, as the squared sine of half the difference
// repeats every 360 degrees.
double GroundMetres(const GeoPoint& a, const GeoPoint& b) {
    constexpr double kEarthRadius = 6'371'000;
    constexpr double kRadians = std::numbers::pi / 180;
    const double dLatitude = (b.latitude - a.latitude) * kRadians;
    const double dLongitude = (b.longitude - a.longitude) * kRadians;
    const double h = std::pow(std::sin(dLatitude / 2), 2) +
                     std::cos(a.latitude * kRadians) * std::cos(b.latitude * kRadians) *
                         std::pow(std::sin(dLongitude / 2), 2);
    // Rounding can lift the root just above 1 for points on opposite sides of the earth, where
    // asin would give NaN.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

// Run sets OtherFitsBetter only with a valid `best`, so the index needs no check of its own.
std::optional<int> StartCheck::Result::SuggestedCounter() const {
    if (verdict != Verdict::OtherFitsBetter)
        return std::nullopt;
    return candidates[size_t(best)].counter;
}

StartCheck::Result StartCheck::Run(const Flight& flight) {
    Result result;
    result.photos = static_cast<int>(flight.takenMs.size());
    // Both clocks must carry fractions: one that counts whole seconds already blurs every gap by
    // up to a second.
    const bool fine = CarriesFractions(flight.takenMs) && CarriesFractions(flight.eventMs);
    result.tauSeconds = fine ? kFineTauSeconds : kCoarseTauSeconds;
    // Rounded and not cut, so that 0.3 s becomes 300 ms whatever the floating-point product.
    const CandidateMeasure measure(flight, std::llround(result.tauSeconds * 1000));
    const int events = static_cast<int>(flight.eventMs.size());
    // Each candidate pairs on its own thread: a pairing of 100,000 photos takes
    // tens of milliseconds, and the run waits for all of them. A pairing of a
    // few thousand costs less than starting a thread for it.
    const std::launch others =
        flight.takenMs.size() >= kPhotosWorthAThread ? std::launch::async : std::launch::deferred;
    // A candidate that cannot get a thread of its own is measured on this one.
    // One that can takes every core: this thread may be kept off the run's,
    // which waits for the check.
    const auto launch = [others](auto measureOne) {
        // The lambda is copied into the thread, so it can still be used when starting the thread
        // fails.
        if (others == std::launch::async) {
            try {
                return std::async(std::launch::async, [measureOne] {
                    UseTheProgramsCores();
                    return measureOne();
                });
            } catch (const std::system_error&) {
            }
        }
        // Reached by small flights and after a failed thread start alike: the work then runs on
        // this thread when its result is asked for.
        return std::async(std::launch::deferred, measureOne);
    };
    // Declared after `measure`, which the tasks refer to: if something throws, these futures are
    // destroyed first, and those with a thread wait for it to end.
    std::vector<std::future<Candidate>> measured;
    // Cut to the table: with 200 events and the named one at index 4, the candidates are 0 to 14.
    for (int event = std::max(0, flight.namedEvent - kReach);
         event <= std::min(events - 1, flight.namedEvent + kReach); ++event) {
        const bool named = event == flight.namedEvent;
        const std::optional<int> counter = flight.counterOf(event);
        // An event no counter leads to could not be suggested, so it is left out. The named one
        // stays in, as everything is compared with it.
        if (!counter && !named)
            continue;
        // Skipped events shift the positions, so the index comes from the list and not from the
        // event number.
        if (named)
            result.named = static_cast<int>(measured.size());
        const auto measureOne = [&measure, event, counter] {
            Candidate candidate = measure.Measure(event);
            // The fallback is used by the named event alone, and is the row number CounterNaming
            // gives without a Counter column.
            candidate.counter = counter.value_or(event + 1);
            return candidate;
        };
        // The named candidate needs no new pairing, so it is not worth a thread.
        measured.push_back(named ? std::async(std::launch::deferred, measureOne)
                                 : launch(measureOne));
    }
    // Collected in the order of launching, which keeps `result.named` valid. get() runs the
    // deferred measurements here and passes on any exception a measurement threw.
    for (std::future<Candidate>& candidate : measured)
        result.candidates.push_back(candidate.get());
    const double eventSpacing = EventSpacing(flight.eventPositions);
    const bool positionsMeasured =
        PairsWithPositions(flight, flight.namedEventOfPhoto) >= kFewestPhotoPositions;
    // With too few positions nothing is judged and positionsSetAside stays None; CannotTellReason
    // relies on this to tell "too few" from "set aside".
    if (positionsMeasured)
        result.positionsSetAside = JudgePhotoPositions(flight, eventSpacing, result);
    if (positionsMeasured && result.positionsSetAside == SetAside::None) {
        result.signal = Signal::PhotoPositions;
        // Events 25 m apart ask for a lead of 7.5 m; at 10 m the share would be 3 m, so the least
        // of 5 m holds.
        result.margin = std::max(kLeastMetres, kSpacingShare * eventSpacing);
        result.best = ClearlyBest(result.candidates, result.margin, [](const Candidate& c) {
            return -c.medianMetres.value_or(kNone);
        });
    } else {
        result.signal = Signal::Timing;
        // 100 photos ask for a lead of 3 photos, since 2 percent would be only 2; 500 photos ask
        // for 10.
        result.margin = std::max<double>(kLeastPhotos, kPhotoShare * result.photos);
        result.best = ClearlyBest(result.candidates, result.margin,
                                  [](const Candidate& c) { return double(c.withinTau); });
    }
    // A lone candidate wins in ClearlyBest without a contest, and would otherwise read as
    // confirmed.
    if (result.OnlyOneCandidate() || result.best < 0) {
        result.best = -1;
        result.verdict = Verdict::CannotTell;
    } else {
        result.verdict =
            result.best == result.named ? Verdict::Confirmed : Verdict::OtherFitsBetter;
    }
    return result;
}

// Leaves the candidate list empty, so Named() must not be called on this result; the default
// verdict, "cannot tell", leads the text functions around it.
StartCheck::Result StartCheck::NotRun(const QString& because) {
    Result result;
    result.notRunBecause = because;
    return result;
}

// The returned function refers to the table, which must outlive it.
std::function<std::optional<int>(int event)> CounterNaming(const TriggerTable& table) {
    const int column = CounterColumn(table);
    return [&table, column](int event) -> std::optional<int> {
        // Event 0 is in row 1 of the table.
        const int row = event + 1;
        if (column < 0)
            return row;
        const std::optional<int32_t> counter = ParseInt32(table.CellUtf8(column, row));
        // Reading the counter back catches duplicates: of several rows with the same counter only
        // the one StartEventRow finds keeps it, and the others have none.
        if (!counter || StartEventRow(table, column, *counter) != row)
            return std::nullopt;
        return *counter;
    };
}

namespace {

QString Metres(double metres) {
    return QString::number(metres, 'f', 1);
}

// Two significant digits without trailing zeros: "0.3" or "1".
QString TauText(const Result& result) {
    return QString::number(result.tauSeconds, 'g', 2);
}

// The candidate that comes closest to the named one, or to the best.
const Candidate* Rival(const Result& result, int of) {
    // Stays null when there is no candidate but `of`, so callers check OnlyOneCandidate first. The
    // result points into `result.candidates`.
    const Candidate* rival = nullptr;
    const bool positions = result.signal == StartCheck::Signal::PhotoPositions;
    // Must rank as Run does for the same signal, or the text would name a rival that did not
    // decide the verdict.
    const auto worth = [&](const Candidate& c) {
        return positions ? -c.medianMetres.value_or(kNone) : double(c.withinTau);
    };
    for (size_t i = 0; i < result.candidates.size(); ++i)
        if (int(i) != of && (!rival || worth(result.candidates[i]) > worth(*rival)))
            rival = &result.candidates[i];
    return rival;
}

// "617 km", "2.4 km", "180 m".
QString DistanceText(double metres) {
    if (metres >= 10'000)
        return QString::number(metres / 1000, 'f', 0) + QStringLiteral(" km");
    if (metres >= 1'000)
        return QString::number(metres / 1000, 'f', 1) + QStringLiteral(" km");
    return QString::number(metres, 'f', 0) + QStringLiteral(" m");
}

QString SetAsideText(const Result& result, const TextLookup& lookup) {
    switch (result.positionsSetAside) {
    case StartCheck::SetAside::FarFromEvents:
        return LookedUp(lookup, "photo positions set aside: %1 from the events")
            .arg(DistanceText(result.closestMedianMetres));
    case StartCheck::SetAside::AtOnePoint:
        return LookedUp(lookup, "photo positions set aside: they do not spread along the flight");
    case StartCheck::SetAside::None:
        break;
    }
    // An empty text when nothing was set aside; StartCheckEvidence does not ask in that case.
    return {};
}

QString MedianText(const Candidate& candidate) {
    return candidate.medianMetres ? Metres(*candidate.medianMetres) : QStringLiteral("-");
}

QString CannotTellReason(const Result& result, const TextLookup& lookup) {
    // Asked first, since a check that did not run has no candidates either and would be reported
    // as having nothing to compare with.
    if (!result.notRunBecause.isEmpty())
        return LookedUp(lookup, "the check could not run: %1").arg(result.notRunBecause);
    if (result.OnlyOneCandidate())
        return LookedUp(lookup, "no other event to compare with");
    const Candidate& named = result.Named();
    // At least two candidates are left at this point, so a rival exists.
    const Candidate* rival = Rival(result, result.named);
    if (result.signal == StartCheck::Signal::PhotoPositions)
        return LookedUp(lookup, "photo positions: median %1 m, %2 m at counter %3")
            .arg(MedianText(named), MedianText(*rival))
            .arg(rival->counter);
    // StartCheckEvidence adds why the positions were set aside, so only the timing's part is told
    // here.
    if (result.positionsSetAside != StartCheck::SetAside::None)
        return LookedUp(lookup, "regular triggering");
    const bool anyPositions =
        std::any_of(result.candidates.begin(), result.candidates.end(),
                    [](const Candidate& c) { return c.medianMetres.has_value(); });
    return anyPositions ? LookedUp(lookup, "too few photo positions, regular triggering")
                        : LookedUp(lookup, "no photo positions, regular triggering");
}

} // namespace

// Shows the signal that decided, even for a candidate that also has a value for the other one.
QString CandidateSignal(const Result& result, const Candidate& candidate,
                        const TextLookup& lookup) {
    if (result.signal == StartCheck::Signal::PhotoPositions)
        return MedianText(candidate) + QStringLiteral(" m");
    return LookedUp(lookup, "%1 within %2 s").arg(candidate.withinTau).arg(TauText(result));
}

namespace {

QString SignalEvidence(const Result& result, const TextLookup& lookup) {
    // A check that could not run has no candidate, the named one neither.
    if (result.verdict == StartCheck::Verdict::CannotTell)
        return CannotTellReason(result, lookup);
    const bool positions = result.signal == StartCheck::Signal::PhotoPositions;
    const Candidate& named = result.Named();
    switch (result.verdict) {
    case StartCheck::Verdict::Confirmed:
        return positions ? LookedUp(lookup, "photo positions: median %1 m").arg(MedianText(named))
                         : LookedUp(lookup, "timing: %1 of %2 photos within %3 s")
                               .arg(named.withinTau)
                               .arg(result.photos)
                               .arg(TauText(result));
    case StartCheck::Verdict::OtherFitsBetter: {
        const Candidate& best = result.candidates[size_t(result.best)];
        return positions ? LookedUp(lookup, "photo positions: median %1 m instead of %2 m")
                               .arg(MedianText(best), MedianText(named))
                         : LookedUp(lookup, "timing: %1 photos within %2 s instead of %3")
                               .arg(best.withinTau)
                               .arg(TauText(result))
                               .arg(named.withinTau);
    }
    // Already answered above; the case stands here so that the switch names every verdict.
    case StartCheck::Verdict::CannotTell:
        break;
    }
    return CannotTellReason(result, lookup);
}

} // namespace

// A reason for setting positions aside follows whatever the verdict, as in "timing: 28 of 30
// photos within 0.3 s; photo positions set aside: 617 km from the events".
QString StartCheckEvidence(const Result& result, const TextLookup& lookup) {
    const QString evidence = SignalEvidence(result, lookup);
    if (result.positionsSetAside == StartCheck::SetAside::None)
        return evidence;
    return evidence + QStringLiteral("; ") + SetAsideText(result, lookup);
}

QString StartCheckVerdict(const Result& result, const TextLookup& lookup) {
    switch (result.verdict) {
    case StartCheck::Verdict::Confirmed:
        return LookedUp(lookup, "confirmed");
    case StartCheck::Verdict::OtherFitsBetter:
        // The suggested counter is present exactly for this verdict, so it can be dereferenced.
        return LookedUp(lookup, "the photos fit counter %1 better").arg(*result.SuggestedCounter());
    case StartCheck::Verdict::CannotTell:
        break;
    }
    return LookedUp(lookup, "cannot tell");
}

QString StartCheckLine(const Result& result, const TextLookup& lookup) {
    return LookedUp(lookup, "Start counter check:") + QLatin1Char(' ') +
           StartCheckVerdict(result, lookup) + QStringLiteral(" (") +
           StartCheckEvidence(result, lookup) + QLatin1Char(')');
}

QString StartCheckAdvice(const Result& result, const TextLookup& lookup) {
    const std::optional<int> suggested = result.SuggestedCounter();
    // An empty text means there is nothing to advise, for a confirmed start as for an undecided
    // one.
    if (!suggested)
        return {};
    // Each arg call fills every place with the lowest number left, so %1 and %2 may repeat in the
    // text.
    return LookedUp(lookup, "The photos fit counter %1 better than the start counter %2 (%3). "
                            "The photo log was written with %2; run again with --start %1 to "
                            "use %1.")
        .arg(*suggested)
        .arg(result.Named().counter)
        .arg(StartCheckEvidence(result, lookup));
}
