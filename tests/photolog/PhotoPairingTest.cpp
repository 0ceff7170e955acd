#include "PhotoPairing.h"
#include "EventTime.h"

#include "TableFixture.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace {

using Ms = std::vector<std::int64_t>;

// Per photo, in the order given: the event it pairs with counted from 1, 0 when
// it does not pair.
std::vector<int> PairedEvents(const Ms& eventMs, const Ms& photoMs) {
    const PhotoPairing pairing(eventMs, photoMs);
    std::vector<int> events;
    for (const int event : pairing.EventOfPhoto())
        events.push_back(event + 1);
    return events;
}

struct PairingCase {
    const char* name;
    Ms eventMs; // table order
    Ms photoMs; // name order
    std::vector<int> expected;
};

void PrintTo(const PairingCase& c, std::ostream* out) {
    *out << c.name;
}

class PairingTest : public ::testing::TestWithParam<PairingCase> {};

TEST_P(PairingTest, ChoosesTheBestOrderPreservingPairing) {
    const PairingCase& c = GetParam();
    EXPECT_EQ(PairedEvents(c.eventMs, c.photoMs), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pairing, PairingTest,
    ::testing::Values(
        PairingCase{"CleanFlight", {0, 5000, 10000, 15000}, {0, 5000, 10000, 15000}, {1, 2, 3, 4}},
        PairingCase{
            "TwoSecondsEitherSideIsInReach", {0, 5000, 10000}, {2000, 3000, 12000}, {1, 2, 3}},
        PairingCase{"JustBeyondTwoSecondsIsNot", {0, 5000}, {2001, -2001}, {0, 0}},
        PairingCase{"MissedTrigger",
                    {0, 5000, 10000, 15000, 20000},
                    {0, 10000, 15000, 20000},
                    {1, 3, 4, 5}},
        // The old rule took the first event in reach and shifted every later
        // photo by one event.
        PairingCase{"ExtraPhotoNearerTheNextTriggerStaysUnpaired",
                    {0, 1000, 2000, 3000, 4000, 5000},
                    {0, 600, 1250, 2250, 3250, 4250, 5250},
                    {1, 0, 2, 3, 4, 5, 6}},
        PairingCase{"OneHertzWithAMissedTriggerAndAnExtraPhoto",
                    {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000},
                    {300, 1300, 2300, 3300, 5300, 6300, 6600, 7300, 8300, 9300},
                    {1, 2, 3, 4, 6, 7, 0, 8, 9, 10}},
        // IMG_0001, IMG_0002 after IMG_9998, IMG_9999: name order is not time order.
        PairingCase{"WrappedCameraCounter",
                    {1000, 2000, 3000, 4000},
                    {3000, 4000, 1000, 2000},
                    {3, 4, 1, 2}},
        // DSC_0001 sorts first but was taken beside the third trigger.
        PairingCase{"StrayPhotoFirstInNameOrder",
                    {0, 5000, 10000, 15000, 20000},
                    {11500, 0, 5000, 10200, 15000, 20000},
                    {0, 1, 2, 3, 4, 5}},
        PairingCase{"NearerPhotoWinsAContestedEvent", {0, 5000}, {0, 4200, 5100}, {1, 0, 2}},
        PairingCase{"EqualDistancesTakeTheEarlierEvent", {0, 2000}, {1000}, {1}},
        PairingCase{"EqualTimesTakeThePhotoFirstInNameOrder", {1000}, {1000, 1000}, {1, 0}},
        // Equal totals: the pairing with more pairs, though the second scores 0.
        PairingCase{"APairAtTheBoundStillCounts", {0, 4000}, {0, 2000}, {1, 2}},
        // Events out of time order cannot all pair; of two equal pairings the
        // one that pairs the earlier photo wins.
        PairingCase{
            "CrossingEvents", {0, 10000, 5000, 15000}, {0, 5000, 10000, 15000}, {1, 3, 0, 4}},
        PairingCase{"AnEventPairsOnce", {0, 5000}, {0, 0, 500}, {1, 0, 0}},
        PairingCase{"NoEvents", {}, {0}, {0}}, PairingCase{"NoPhotos", {0}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rule by brute force: every order-preserving pairing, in the order of
// preference at each photo (the earliest event first, unpaired last), keeping
// the first of the highest score and then pair count.
class ExhaustivePairing {
public:
    ExhaustivePairing(const Ms& eventMs, const Ms& photoMs)
        : eventMs_(eventMs), photoMs_(photoMs), order_(photoMs.size()),
          current_(photoMs.size(), -1) {
        std::iota(order_.begin(), order_.end(), 0);
        std::stable_sort(order_.begin(), order_.end(),
                         [&](size_t a, size_t b) { return photoMs[a] < photoMs[b]; });
        Visit(0, -1, 0, 0);
    }
    std::vector<int> Best() const {
        std::vector<int> events;
        for (const int event : best_)
            events.push_back(event + 1);
        return events;
    }

private:
    void Visit(size_t rank, int lastEvent, std::int64_t score, int pairs) {
        if (rank == order_.size()) {
            if (std::pair(score, pairs) > bestWeight_) {
                bestWeight_ = {score, pairs};
                best_ = current_;
            }
            return;
        }
        const size_t photo = order_[rank];
        for (int event = lastEvent + 1; event < static_cast<int>(eventMs_.size()); ++event) {
            const std::int64_t distance = std::llabs(photoMs_[photo] - eventMs_[size_t(event)]);
            if (distance > kPairingToleranceMs)
                continue;
            current_[photo] = event;
            Visit(rank + 1, event, score + kPairingToleranceMs - distance, pairs + 1);
        }
        current_[photo] = -1;
        Visit(rank + 1, lastEvent, score, pairs);
    }

    const Ms& eventMs_;
    const Ms& photoMs_;
    std::vector<size_t> order_;
    std::vector<int> current_;
    std::vector<int> best_;
    std::pair<std::int64_t, int> bestWeight_{-1, -1};
};

// Small flights on a quarter-second grid, so that equal distances, equal times
// and events out of order are common.
TEST(Pairing, AgreesWithEveryPairingTriedOnSmallFlights) {
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> count(0, 6);
    std::uniform_int_distribution<int> quarter(0, 40);
    for (int trial = 0; trial < 3000; ++trial) {
        Ms events(size_t(count(random)));
        Ms photos(size_t(count(random)));
        for (std::int64_t& t : events)
            t = quarter(random) * 250;
        for (std::int64_t& t : photos)
            t = quarter(random) * 250;
        if (trial % 2 == 0)
            std::sort(events.begin(), events.end()); // as most logs are
        const ExhaustivePairing oracle(events, photos);
        ASSERT_EQ(PairedEvents(events, photos), oracle.Best())
            << "trial " << trial << ": " << ::testing::PrintToString(events) << " vs "
            << ::testing::PrintToString(photos);
    }
}

TEST(Pairing, TooManyEventsInReachIsAClearError) {
    // A log whose time never moves, against photos all taken in one second.
    const Ms events(4001, 0);
    const Ms photos(4001, 500);
    EXPECT_THROW(PhotoPairing(events, photos), PairingError);
}

TEST(Pairing, TheTimeColumnIsFoundByNameIgnoringCase) {
    TriggerTable table;
    FillTable(table, {{"Counter", "TIME", "time"}, {"1", "2016-05-12T10:00:00", "x"}});
    EXPECT_EQ(TimeColumnOf(table), 1);
    FillTable(table, {{"Time", "Counter"}, {"2016-05-12T10:00:00", "1"}});
    EXPECT_EQ(TimeColumnOf(table), 0);
    FillTable(table, {{"Counter", "Timestamp"}, {"1", "2016-05-12T10:00:00"}});
    EXPECT_EQ(TimeColumnOf(table), -1);
}

TEST(EventTimes, AllAreReadAtOnceAndAnUnreadableOneNamesItsRowAndText) {
    TriggerTable table;
    FillTable(table, {{"Counter", "Time"},
                      {"1", "2016-05-12T10:00:00"},
                      {"2", "2016-05-12T10:00:05"},
                      {"3", "soon"}});
    try {
        EventTimes times(table, 1);
        FAIL() << "no error";
    } catch (const TimeTextError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("row 3"), std::string::npos) << message;
        EXPECT_NE(message.find("\"soon\""), std::string::npos) << message;
    }
    table.SetCell(1, 3, "2016-05-12T10:00:10");
    const EventTimes times(table, 1);
    const std::int64_t start = EventTimeMilliseconds("2016-05-12T10:00:00");
    EXPECT_EQ(times.All(), Ms({start, start + 5000, start + 10000}));
    EXPECT_EQ(times.At(2), start + 5000);
}

TEST(EventTimes, NoTimeColumnOrNoSuchRowIsAClearError) {
    TriggerTable table;
    FillTable(table, {{"Counter", "Time"}, {"1", "2016-05-12T10:00:00"}});
    EXPECT_THROW(EventTimes(table, -1), TimeTextError);
    const EventTimes times(table, 1);
    EXPECT_THROW(times.At(0), TimeTextError);
    EXPECT_THROW(times.At(2), TimeTextError);
}

} // namespace
