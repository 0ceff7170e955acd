#pragma once

#include <optional>

class TriggerTable;

// The "Counter" column, found by name ignoring letter case; -1 for a table
// without it.
int CounterColumn(const TriggerTable& table);

// The grid row of the event the start counter names: the first event, in table
// order, whose "Counter" cell holds the counter (its fraction cut off) as a whole
// number. Counters of a second flight on the same log do not start at 1, so the
// counter is no row number. A table without a "Counter" column takes the counter
// as the row itself. Nothing when the counter names no event.
std::optional<int> StartEventRow(const TriggerTable& table, double startCounter);
// The same with the counter column already found (-1: none).
std::optional<int> StartEventRow(const TriggerTable& table, int counterColumn, double startCounter);
