#include "PhotoPairing.h"
#include "EventTime.h"

#include "TableFixture.h"

#include <QTime>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::int64_t kSecond = 1000;
const std::int64_t kStart = EventTimeMilliseconds("2016-05-12T10:00:00");

// A table whose events lie at the given seconds after 10:00:00, with the
// columns Counter, Time, Lat; the time column can be put first.
void FillEvents(TriggerTable& table, const std::vector<int>& seconds, bool timeFirst = false) {
    std::vector<QStringList> rows{timeFirst ? QStringList{"Time", "Counter", "Lat"}
                                            : QStringList{"Counter", "Time", "Lat"}};
    for (size_t i = 0; i < seconds.size(); ++i) {
        const QString time = QTime(10, 0).addSecs(seconds[i]).toString(QStringLiteral("HH:mm:ss"));
        const QString stamp = QStringLiteral("2016-05-12T") + time;
        const QString counter = QString::number(i + 1);
        const QString lat = QStringLiteral("50,%1").arg(i + 1);
        rows.push_back(timeFirst ? QStringList{stamp, counter, lat}
                                 : QStringList{counter, stamp, lat});
    }
    FillTable(table, rows);
}

struct PairingRun {
    std::vector<int> pairedEvents; // per photo: the event row, 0 when skipped
    std::vector<QString> tails;
};

// Pairs photos at the given milliseconds after 10:00:00.
PairingRun PairAll(const TriggerTable& table, const std::vector<std::int64_t>& photoMs,
                   std::vector<bool> switches = {false, false, true}) {
    EventTimes times(table, TimeColumnOf(table));
    PhotoPairing pairing(table, times, std::move(switches), 2);
    PairingRun run;
    for (const std::int64_t ms : photoMs) {
        const int before = pairing.EventPointer();
        const QString tail = pairing.Pair(kStart + ms);
        run.tails.push_back(tail);
        run.pairedEvents.push_back(tail.isEmpty() ? 0 : pairing.EventPointer());
        if (tail.isEmpty()) {
            EXPECT_EQ(pairing.EventPointer(), before) << "a skipped photo moved the pointer";
        }
    }
    return run;
}

struct PairingCase {
    const char* name;
    std::vector<int> eventSeconds;
    std::vector<std::int64_t> photoMs;
    std::vector<int> expectedEvents;
};

class PairingTest : public ::testing::TestWithParam<PairingCase> {};

TEST_P(PairingTest, PairsPhotosWithEventsInOrder) {
    const PairingCase& c = GetParam();
    TriggerTable table;
    FillEvents(table, c.eventSeconds);
    EXPECT_EQ(PairAll(table, c.photoMs).pairedEvents, c.expectedEvents);
}

INSTANTIATE_TEST_SUITE_P(
    Pairing, PairingTest,
    ::testing::Values(
        PairingCase{"CleanFlight", {0, 5, 10, 15}, {0, 5000, 10000, 15000}, {1, 2, 3, 4}},
        PairingCase{"OneSecondEitherSide", {0, 5, 10}, {1000, 4000, 11000}, {1, 2, 3}},
        PairingCase{"ExactlyTwoSecondsEitherSidePairs", {0, 5, 10}, {2000, 3000, 12000}, {1, 2, 3}},
        PairingCase{"JustOutsideTwoSecondsDoesNot", {0, 5}, {2001, -2001}, {0, 0}},
        PairingCase{"ThreeSecondsAwayDoesNot", {0, 10}, {3000, 7000}, {0, 0}},
        PairingCase{"MissedShotDoesNotStopPairing",
                    {0, 5, 10, 15, 20},
                    {0, 10000, 15000, 20000},
                    {1, 3, 4, 5}},
        PairingCase{"SeveralMissedShotsInARow", {0, 5, 10, 15, 20}, {0, 20000}, {1, 5}},
        PairingCase{"ExtraShotIsSkippedAndTheNextPhotoPairs",
                    {0, 5, 10},
                    {0, 2500, 5000, 10000},
                    {1, 0, 2, 3}},
        PairingCase{"MissedAndExtraShot", {0, 5, 10, 15}, {0, 2500, 10000, 15000}, {1, 0, 3, 4}},
        PairingCase{"APairedEventIsNeverTakenAgain", {0, 5}, {0, 0, 500}, {1, 0, 0}},
        PairingCase{"PhotoBeforeAllEventsIsSkipped", {10, 15}, {0, 10000, 15000}, {0, 1, 2}},
        PairingCase{"PhotosAfterTheLastEventAreSkipped", {0}, {0, 5000, 10000}, {1, 0, 0}},
        // Photos out of time order after a skipped one: the search starts over.
        PairingCase{
            "AnEarlierPhotoAfterASkippedOnePairs", {0, 10, 20}, {0, 14000, 10000}, {1, 0, 2}},
        PairingCase{"AfterASkippedPhotoTheSearchGoesOnWhereItStopped",
                    {0, 10, 11, 20},
                    {0, 6500, 12500},
                    {1, 0, 3}},
        PairingCase{"NoEvents", {}, {0}, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pairing, TheTailIsTheEventsRowTail) {
    TriggerTable table;
    FillEvents(table, {0, 5});
    const PairingRun run = PairAll(table, {1900, 5000}, {true, true, true});
    EXPECT_EQ(run.tails[0], ";1;2016-05-12T10:00:00;50.1");
    EXPECT_EQ(run.tails[1], ";2;2016-05-12T10:00:05;50.2");
}

TEST(Pairing, TheTimeColumnPairsAtTheFirstPositionToo) {
    TriggerTable table;
    FillEvents(table, {0, 5}, /*timeFirst=*/true);
    EXPECT_EQ(TimeColumnOf(table), 0);
    EXPECT_EQ(PairAll(table, {0, 5000}).pairedEvents, std::vector<int>({1, 2}));
}

TEST(Pairing, WithNoColumnSwitchedOnNoPhotoPairsAndThePointerStays) {
    TriggerTable table;
    FillEvents(table, {0, 5});
    EXPECT_EQ(PairAll(table, {0, 5000}, {false, false, false}).pairedEvents,
              std::vector<int>({0, 0}));
}

TEST(Pairing, TheTimeColumnIsFoundByNameIgnoringCase) {
    TriggerTable table;
    FillTable(table, {{"Counter", "TIME", "time"}, {"1", "2016-05-12T10:00:00", "x"}});
    EXPECT_EQ(TimeColumnOf(table), 1);
    FillTable(table, {{"Counter", "Timestamp"}, {"1", "2016-05-12T10:00:00"}});
    EXPECT_EQ(TimeColumnOf(table), -1);
}

TEST(EventTimes, AnUnreadableTimeNamesItsRowAndText) {
    TriggerTable table;
    FillTable(table, {{"Counter", "Time"}, {"1", "2016-05-12T10:00:00"}, {"2", "soon"}});
    EventTimes times(table, 1);
    EXPECT_EQ(times.At(1), kStart);
    try {
        times.At(2);
        FAIL() << "no error";
    } catch (const TimeTextError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("row 2"), std::string::npos) << message;
        EXPECT_NE(message.find("\"soon\""), std::string::npos) << message;
    }
}

TEST(EventTimes, PairingStopsAtAnUnreadableTimeOnlyWhenItGetsThere) {
    TriggerTable table;
    FillTable(table, {{"Counter", "Time", "Lat"},
                      {"1", "2016-05-12T10:00:00", "1"},
                      {"2", "2016-05-12T10:00:05", "2"},
                      {"3", "", "3"}});
    EventTimes times(table, 1);
    PhotoPairing pairing(table, times, {true, true, true}, 0);
    EXPECT_FALSE(pairing.Pair(kStart).isEmpty());
    EXPECT_FALSE(pairing.Pair(kStart + 5 * kSecond).isEmpty());
    EXPECT_THROW(pairing.Pair(kStart + 10 * kSecond), TimeTextError);
}

TEST(EventTimes, NoTimeColumnOrNoSuchRowIsAClearError) {
    TriggerTable table;
    FillTable(table, {{"Counter", "Time"}, {"1", "2016-05-12T10:00:00"}});
    EXPECT_THROW(EventTimes(table, -1).At(1), TimeTextError);
    EventTimes times(table, 1);
    EXPECT_THROW(times.At(0), TimeTextError);
    EXPECT_THROW(times.At(2), TimeTextError);
}

TEST(StartRow, TheCounterWithItsFractionCutOff) {
    EXPECT_EQ(StartRowOfCounter(3.9), 3);
    EXPECT_EQ(StartRowOfCounter(-0.5), 0);
    EXPECT_EQ(StartRowOfCounter(1e12), std::numeric_limits<int>::max());
}

} // namespace
