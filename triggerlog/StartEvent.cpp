/*
 * Turns a start counter into a grid row by scanning the counter cells from row 1 down, or takes it
 * as the row itself when the counter column is -1.
 */
#include "StartEvent.h"

#include "NumberFormat.h"
#include "TriggerTable.h"

#include <cmath>

int CounterColumn(const TriggerTable& table) {
    return table.FindColumn(QStringLiteral("Counter"));
}

std::optional<int> StartEventRow(const TriggerTable& table, double startCounter) {
    return StartEventRow(table, CounterColumn(table), startCounter);
}

std::optional<int> StartEventRow(const TriggerTable& table, int counterColumn,
                                 double startCounter) {
    const double whole = std::trunc(startCounter);
    // Beyond these no counter cell or row can match; NaN fails both tests.
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0))
        return std::nullopt;
    // The fraction is already gone: 12.9 looks for 12.
    const int value = static_cast<int>(whole);
    if (counterColumn < 0) {
        if (value < 1 || value > table.DataRowCount())
            return std::nullopt;
        return value;
    }
    for (int row = 1; row <= table.DataRowCount(); ++row) {
        // A cell without a whole number gives an empty optional, which equals no value, so the
        // scan passes over it.
        if (ParseInt32(table.CellUtf8(counterColumn, row)) == value)
            return row;
    }
    return std::nullopt;
}
