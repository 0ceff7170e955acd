/*
 * Runs StartEventRow over a list of small logs, each loaded into a TriggerTable by FillTable and
 * searched for one start counter. Rows are numbered with the header as row 0, so the first event
 * is row 1. Without a column named Counter, the number asked for is taken as the row itself.
 */
#include "StartEvent.h"

#include "TableFixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct StartCase {
    const char* name;
    // The first list is the header. The rest are events from row 1 on.
    std::vector<QStringList> rows;
    double startCounter;
    // Empty means that no event may be found.
    std::optional<int> expectedRow;
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class StartEventTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartEventTest, TheCounterNamesTheFirstEventHoldingIt) {
    const StartCase& c = GetParam();
    TriggerTable table;
    FillTable(table, c.rows);
    EXPECT_EQ(StartEventRow(table, c.startCounter), c.expectedRow);
}

// A second flight on the same log: counters 245..249, 251 (250's line was lost).
const std::vector<QStringList> kSecondFlight{{"Counter", "Time"}, {"245", "a"}, {"246", "b"},
                                             {"247", "c"},        {"248", "d"}, {"249", "e"},
                                             {"251", "f"}};

// Worked values: 246.9 is cut to 246, which stands in row 2. Without a counter column 0.5 is cut
// to 0, the header's row, and so gives nothing. "2.0" does not count as 2, so the plain "2" in row
// 3 is found.
INSTANTIATE_TEST_SUITE_P(
    StartEvent, StartEventTest,
    ::testing::Values(
        StartCase{"FirstCounterOfASecondFlight", kSecondFlight, 245, 1},
        StartCase{"LastCounter", kSecondFlight, 251, 6},
        StartCase{"ACounterWhoseLineWasLost", kSecondFlight, 250, std::nullopt},
        StartCase{"ACounterBelowTheLog", kSecondFlight, 5, std::nullopt},
        StartCase{"TheFractionIsCutOff", kSecondFlight, 246.9, 2},
        StartCase{"TheFirstOfTwoEqualCounters", {{"Counter"}, {"7"}, {"8"}, {"7"}}, 7, 1},
        StartCase{"CountersFromFive", {{"Counter"}, {"5"}, {"6"}, {"7"}}, 5, 1},
        StartCase{"FoundByNameAnywhereInAnyCase",
                  {{"Time", "X", "COUNTER"}, {"a", "1", "9"}, {"b", "2", "10"}},
                  10,
                  2},
        StartCase{"OnlyWholeNumbersCount", {{"Counter"}, {"2.0"}, {"two"}, {"2"}}, 2, 3},
        StartCase{"NegativeCounters", {{"Counter"}, {"-4"}, {"-5"}}, -5, 2},
        StartCase{"WithoutACounterColumnTheRow", {{"Time", "X"}, {"a", "9"}, {"b", "8"}}, 2, 2},
        StartCase{"WithoutACounterColumnNoSuchRow", {{"Time"}, {"a"}, {"b"}}, 3, std::nullopt},
        StartCase{"WithoutACounterColumnRowZero", {{"Time"}, {"a"}}, 0.5, std::nullopt},
        StartCase{"FarBeyondAnyCounter", kSecondFlight, 1e12, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
