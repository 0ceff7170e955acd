// The start counter check on a table of flights: the true start one or two
// events off either way, or a first trigger the camera missed, on flights
// whose photos carry their own positions (good or noisy and late), on flights
// without positions that pause in the turns, on regular one-second triggering
// without positions, and on flights pausing in the turns whose photos carry a
// stale position (far away, at home, amid the flight) that must not decide.

#include "StartCheck.h"
#include "PhotoPairing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>

namespace {

enum class Kind {
    CameraGps,      // 3 m noise, 0.3 s late
    NoisyCameraGps, // 10 m noise on each axis, 0.3 s late
    TurnPauses,
    RegularOneSecond,
    StaleFarAway, // every photo at one point 600 km off
    StaleAtHome,  // every photo where the camera last had a fix, 400 m from the first event
    StaleMidFlight,
};

bool HasCameraGps(Kind kind) {
    return kind == Kind::CameraGps || kind == Kind::NoisyCameraGps;
}
bool HasStalePosition(Kind kind) {
    return kind == Kind::StaleFarAway || kind == Kind::StaleAtHome || kind == Kind::StaleMidFlight;
}

constexpr int kFirstCounter = 201;
constexpr int kEvents = 150;
constexpr int kEventsPerLeg = 15;
constexpr double kMetresPerDegree = 111320.0;
constexpr double kLatitude = 47.6779;
constexpr double kLongitude = 9.1735;

// Random numbers the same on every system: the generator's own output.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : random_(seed) {}
    double Uniform() { return (static_cast<double>(random_()) + 0.5) / 4294967296.0; }
    double Between(double low, double high) { return low + (high - low) * Uniform(); }
    double Normal() {
        const double u = Uniform(), v = Uniform();
        return std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi * v);
    }

private:
    std::mt19937 random_;
};

struct FlightCase {
    std::string name;
    Kind kind;
    int shift;               // the right counter less the named one
    bool firstTriggerMissed; // the first photo belongs to the second event; counter 1 named
    StartCheck::Verdict expected;
};

// A survey: legs of kEventsPerLeg events 25 m apart, 30 m between legs, flown at
// 12.5 m/s; one photo per trigger, 0.3 s after it, on a camera clock 197 s ahead.
struct SyntheticFlight {
    StartCheck::Flight flight;
    int rightCounter = 0;
};

GeoPoint EventPlace(int event) {
    const int leg = event / kEventsPerLeg;
    const int along =
        leg % 2 == 0 ? event % kEventsPerLeg : kEventsPerLeg - 1 - event % kEventsPerLeg;
    const double metresPerLongitude =
        kMetresPerDegree * std::cos(kLatitude * std::numbers::pi / 180);
    return {kLongitude + leg * 30.0 / metresPerLongitude,
            kLatitude + along * 25.0 / kMetresPerDegree};
}

GeoPoint Moved(GeoPoint from, double eastMetres, double northMetres) {
    const double metresPerLongitude =
        kMetresPerDegree * std::cos(from.latitude * std::numbers::pi / 180);
    return {from.longitude + eastMetres / metresPerLongitude,
            from.latitude + northMetres / kMetresPerDegree};
}

// Where the camera's GPS put a photo taken at the event; none without GPS.
std::optional<GeoPoint> CameraPosition(Kind kind, int event, Dice& dice) {
    switch (kind) {
    case Kind::CameraGps:
    case Kind::NoisyCameraGps: {
        const bool noisy = kind == Kind::NoisyCameraGps;
        const double noise = noisy ? 10 : 3;
        // Where the aircraft was 0.3 s on along its leg, and as late again as
        // the receiver is.
        const double late = 0.3 + 0.3;
        const int leg = event / kEventsPerLeg;
        const double onwards = (leg % 2 == 0 ? 1 : -1) * 12.5 * late;
        return Moved(EventPlace(event), noise * dice.Normal(), onwards + noise * dice.Normal());
    }
    case Kind::StaleFarAway:
        return GeoPoint{13.40, 52.52};
    case Kind::StaleAtHome:
        return Moved(EventPlace(0), -300, -265);
    case Kind::StaleMidFlight:
        return Moved(EventPlace(0), 4.5 * 30, 7 * 25);
    case Kind::TurnPauses:
    case Kind::RegularOneSecond:
        break;
    }
    return std::nullopt;
}

std::int64_t WholeSecond(std::int64_t ms) {
    return ms - ms % 1000;
}

SyntheticFlight MakeFlight(const FlightCase& c, std::uint32_t seed) {
    Dice dice(seed);
    // Loggers of old write whole seconds, and so do cameras without sub-second tags.
    const bool wholeSeconds = c.kind == Kind::TurnPauses;
    const std::int64_t spacing = c.kind == Kind::RegularOneSecond ? 1000 : 2000;
    const bool pauses = c.kind == Kind::TurnPauses || HasStalePosition(c.kind);
    const std::int64_t turnPause = pauses ? 15'000 : 0;
    constexpr std::int64_t kStart = 3'672'000'000'000;
    constexpr std::int64_t kCameraAhead = 197'123;
    SyntheticFlight made;
    StartCheck::Flight& f = made.flight;
    std::vector<std::int64_t> trueEventMs;
    for (int event = 0; event < kEvents; ++event) {
        const std::int64_t at = kStart + event * spacing + (event / kEventsPerLeg) * turnPause +
                                std::llround(dice.Between(-30, 30));
        trueEventMs.push_back(at);
        f.eventMs.push_back(wholeSeconds ? WholeSecond(at) : at);
        f.eventPositions.push_back(EventPlace(event));
    }
    const int firstPhotoEvent = c.firstTriggerMissed ? 1 : 0;
    // The selected photo: the first one, or the thirteenth so that the named
    // counter can lie up to ten events either side of the right one.
    const int selectedEvent = c.firstTriggerMissed ? 1 : 12;
    for (int event = firstPhotoEvent; event < kEvents; ++event) {
        const std::int64_t taken =
            trueEventMs[size_t(event)] + 300 + std::llround(dice.Between(-20, 20)) + kCameraAhead;
        f.takenMs.push_back(wholeSeconds ? WholeSecond(taken) : taken);
        if (event == selectedEvent)
            f.selectedMs = f.takenMs.back();
        if (const std::optional<GeoPoint> position = CameraPosition(c.kind, event, dice))
            f.photoPositions.push_back(position);
    }
    made.rightCounter = kFirstCounter + selectedEvent;
    f.namedEvent = c.firstTriggerMissed ? 0 : selectedEvent - c.shift;
    f.pair = [eventMs = f.eventMs](const std::vector<std::int64_t>& correctedMs) {
        return PhotoPairing(eventMs, correctedMs).EventOfPhoto();
    };
    f.counterOf = [](int event) -> std::optional<int> { return kFirstCounter + event; };
    std::vector<std::int64_t> corrected;
    for (const std::int64_t taken : f.takenMs)
        corrected.push_back(taken + f.eventMs[size_t(f.namedEvent)] - f.selectedMs);
    f.namedEventOfPhoto = f.pair(corrected);
    return made;
}

using Verdict = StartCheck::Verdict;

std::vector<FlightCase> FlightTable() {
    std::vector<FlightCase> table;
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::CameraGps, "CameraGps"},          {Kind::NoisyCameraGps, "NoisyCameraGps"},
        {Kind::TurnPauses, "TurnPauses"},        {Kind::RegularOneSecond, "RegularOneSecond"},
        {Kind::StaleFarAway, "StaleFarAway"},    {Kind::StaleAtHome, "StaleAtHome"},
        {Kind::StaleMidFlight, "StaleMidFlight"}};
    for (const auto& [kind, kindName] : kinds) {
        // Without positions and pauses nothing tells the candidates apart: the
        // check must not guess.
        const bool signal = kind != Kind::RegularOneSecond;
        const Verdict wrong = signal ? Verdict::OtherFitsBetter : Verdict::CannotTell;
        const std::pair<int, const char*> shifts[] = {
            {0, "Right"},   {1, "OneLow"},  {-1, "OneHigh"}, {2, "TwoLow"},
            {4, "FourLow"}, {10, "TenLow"}, {-10, "TenHigh"}};
        for (const auto& [shift, shiftName] : shifts) {
            table.push_back(
                {std::string(kindName) + "_" + shiftName, kind, shift, false,
                 shift == 0 ? (signal ? Verdict::Confirmed : Verdict::CannotTell) : wrong});
        }
        table.push_back({std::string(kindName) + "_FirstTriggerMissed", kind, 1, true, wrong});
    }
    return table;
}

class StartCheckFlights : public ::testing::TestWithParam<FlightCase> {};

TEST_P(StartCheckFlights, GivesTheExpectedVerdictAndNamesTheRightCounter) {
    const FlightCase& c = GetParam();
    // Several flights of each kind: the verdict must not hang on one draw of the noise.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const SyntheticFlight made = MakeFlight(c, seed);
        const StartCheck::Result result = StartCheck::Run(made.flight);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " +
                     StartCheckLine(result, {}).toStdString());
        EXPECT_EQ(result.signal, HasCameraGps(c.kind) ? StartCheck::Signal::PhotoPositions
                                                      : StartCheck::Signal::Timing);
        EXPECT_EQ(result.positionsSetAside != StartCheck::SetAside::None, HasStalePosition(c.kind));
        // Noise of 10 m on a spacing of 25 m may leave the candidates too close
        // to tell apart; it must never advise a wrong counter.
        if (c.kind == Kind::NoisyCameraGps && result.verdict == Verdict::CannotTell)
            continue;
        EXPECT_EQ(result.verdict, c.expected);
        const auto& named = result.Named();
        EXPECT_TRUE(named.named);
        EXPECT_EQ(named.event, made.flight.namedEvent);
        if (c.expected == Verdict::OtherFitsBetter)
            EXPECT_EQ(result.SuggestedCounter(), made.rightCounter);
        else
            EXPECT_EQ(result.SuggestedCounter(), std::nullopt);
        // The candidates: the named event and up to ten either side, in table order.
        ASSERT_FALSE(result.candidates.empty());
        EXPECT_EQ(result.candidates.front().event,
                  std::max(0, made.flight.namedEvent - StartCheck::kReach));
        EXPECT_EQ(result.candidates.back().event, made.flight.namedEvent + StartCheck::kReach);
        for (size_t i = 1; i < result.candidates.size(); ++i)
            EXPECT_EQ(result.candidates[i].event, result.candidates[i - 1].event + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StartCheckFlights, ::testing::ValuesIn(FlightTable()),
                         [](const auto& info) { return info.param.name; });

// Both clocks with fractions: photos within 0.3 s count; either without: 0.75 s.
TEST(StartCheck, TauIsFineOnlyWhenBothClocksCarryFractions) {
    FlightCase c{"", Kind::CameraGps, 0, false, Verdict::Confirmed};
    StartCheck::Flight fine = MakeFlight(c, 1).flight;
    EXPECT_EQ(StartCheck::Run(fine).tauSeconds, 0.3);
    StartCheck::Flight wholeLog = fine;
    for (std::int64_t& ms : wholeLog.eventMs)
        ms = WholeSecond(ms);
    EXPECT_EQ(StartCheck::Run(wholeLog).tauSeconds, 1.0);
    StartCheck::Flight wholePhotos = fine;
    for (std::int64_t& ms : wholePhotos.takenMs)
        ms = WholeSecond(ms);
    EXPECT_EQ(StartCheck::Run(wholePhotos).tauSeconds, 1.0);
}

// Fewer than ten paired photos with a position: the timing decides.
TEST(StartCheck, NinePhotoPositionsAreTooFewToDecide) {
    const FlightCase c{"", Kind::CameraGps, 1, false, Verdict::OtherFitsBetter};
    // Only photos 20 .. 20 + count - 1 keep their position.
    const auto withPositions = [&](int count) {
        StartCheck::Flight flight = MakeFlight(c, 3).flight;
        for (size_t photo = 0; photo < flight.photoPositions.size(); ++photo)
            if (photo < 20 || photo >= size_t(20 + count))
                flight.photoPositions[photo].reset();
        return StartCheck::Run(flight);
    };
    const StartCheck::Result nine = withPositions(9);
    EXPECT_EQ(nine.signal, StartCheck::Signal::Timing);
    EXPECT_EQ(nine.verdict, Verdict::CannotTell);
    EXPECT_EQ(StartCheckLine(nine, {}).toStdString(),
              "Start counter check: cannot tell (too few photo positions, regular triggering)");
    const StartCheck::Result ten = withPositions(10);
    EXPECT_EQ(ten.signal, StartCheck::Signal::PhotoPositions);
    EXPECT_EQ(ten.SuggestedCounter(), kFirstCounter + 12);
}

// Events without a counter that leads back to them are no candidates, and the
// log's edges leave fewer.
TEST(StartCheck, CandidatesAreEventsACounterNames) {
    FlightCase c{"", Kind::TurnPauses, 10, false, Verdict::OtherFitsBetter};
    StartCheck::Flight flight = MakeFlight(c, 2).flight;
    flight.counterOf = [](int event) -> std::optional<int> {
        if (event == 3)
            return std::nullopt;
        return kFirstCounter + event;
    };
    const StartCheck::Result result = StartCheck::Run(flight);
    std::vector<int> events;
    for (const auto& candidate : result.candidates)
        events.push_back(candidate.event);
    EXPECT_EQ(events, (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(result.SuggestedCounter(), kFirstCounter + 12);
}

TEST(StartCheck, ALogOfOneEventCannotTell) {
    StartCheck::Flight flight;
    flight.eventMs = {5'000'000};
    flight.takenMs = {6'000'000};
    flight.selectedMs = 6'000'000;
    flight.namedEventOfPhoto = {0};
    flight.pair = [](const std::vector<std::int64_t>&) { return std::vector<int>{0}; };
    flight.counterOf = [](int event) -> std::optional<int> { return event + 1; };
    const StartCheck::Result result = StartCheck::Run(flight);
    EXPECT_EQ(result.verdict, Verdict::CannotTell);
    EXPECT_EQ(StartCheckLine(result, {}).toStdString(),
              "Start counter check: cannot tell (no other event to compare with)");
}

// The words up to the bracket are read by other programs; the brackets say why.
TEST(StartCheck, ReportLineNamesTheVerdictAndItsEvidence) {
    const auto lineOf = [](Kind kind, int shift) {
        return StartCheckLine(
                   StartCheck::Run(
                       MakeFlight({"", kind, shift, false, Verdict::Confirmed}, 5).flight),
                   {})
            .toStdString();
    };
    EXPECT_TRUE(lineOf(Kind::CameraGps, 0)
                    .starts_with("Start counter check: confirmed (photo positions: median "))
        << lineOf(Kind::CameraGps, 0);
    EXPECT_TRUE(
        lineOf(Kind::CameraGps, -1)
            .starts_with(
                "Start counter check: the photos fit counter 213 better (photo positions: median "))
        << lineOf(Kind::CameraGps, -1);
    EXPECT_TRUE(lineOf(Kind::TurnPauses, 0).starts_with("Start counter check: confirmed (timing: "))
        << lineOf(Kind::TurnPauses, 0);
    EXPECT_TRUE(
        lineOf(Kind::TurnPauses, 2)
            .starts_with("Start counter check: the photos fit counter 213 better (timing: "))
        << lineOf(Kind::TurnPauses, 2);
    EXPECT_EQ(lineOf(Kind::RegularOneSecond, 1),
              "Start counter check: cannot tell (no photo positions, regular triggering)");
    // Set aside: the timing decides and the brackets say why positions did not.
    const std::string far = lineOf(Kind::StaleFarAway, 1);
    EXPECT_TRUE(
        far.starts_with("Start counter check: the photos fit counter 213 better (timing: ") &&
        far.ends_with("; photo positions set aside: 617 km from the events)"))
        << far;
    EXPECT_TRUE(lineOf(Kind::StaleAtHome, 0).ends_with(" m from the events)"))
        << lineOf(Kind::StaleAtHome, 0);
}

// A stale fix amid a small orbit lies within reach of the events, but the photos
// do not spread as the events do; the camera's own GPS there does.
TEST(StartCheck, PositionsThatDoNotSpreadAlongTheFlightAreSetAside) {
    const auto orbit = [](bool stale) {
        StartCheck::Flight flight =
            MakeFlight({"", Kind::TurnPauses, 0, false, Verdict::Confirmed}, 7).flight;
        Dice dice(7);
        const GeoPoint centre{kLongitude, kLatitude};
        const auto onCircle = [&](size_t event) {
            const double angle = 2 * std::numbers::pi * double(event) / double(kEvents);
            return Moved(centre, 30 * std::cos(angle), 30 * std::sin(angle));
        };
        flight.eventPositions.clear();
        for (size_t event = 0; event < flight.eventMs.size(); ++event)
            flight.eventPositions.push_back(onCircle(event));
        flight.photoPositions.clear();
        for (size_t photo = 0; photo < flight.takenMs.size(); ++photo)
            flight.photoPositions.push_back(
                stale ? centre : Moved(onCircle(photo), 3 * dice.Normal(), 3 * dice.Normal()));
        return StartCheck::Run(flight);
    };
    const StartCheck::Result stale = orbit(true);
    EXPECT_EQ(stale.positionsSetAside, StartCheck::SetAside::AtOnePoint);
    EXPECT_EQ(stale.signal, StartCheck::Signal::Timing);
    EXPECT_EQ(stale.verdict, Verdict::Confirmed);
    EXPECT_TRUE(StartCheckLine(stale, {}).endsWith(
        "; photo positions set aside: they do not spread along the flight)"))
        << StartCheckLine(stale, {}).toStdString();
    const StartCheck::Result own = orbit(false);
    EXPECT_EQ(own.positionsSetAside, StartCheck::SetAside::None);
    EXPECT_EQ(own.signal, StartCheck::Signal::PhotoPositions);
}

TEST(StartCheck, GroundMetresAlongAMeridianAndAParallel) {
    EXPECT_NEAR(GroundMetres({9, 47}, {9, 47.001}), 111.2, 0.1);
    EXPECT_NEAR(GroundMetres({9, 60}, {9.002, 60}), 111.2, 0.1);
    EXPECT_EQ(GroundMetres({9, 47}, {9, 47}), 0);
}

} // namespace
