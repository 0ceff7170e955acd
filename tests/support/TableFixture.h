#pragma once

#include "TriggerTable.h"

#include <QStringList>

#include <vector>

// Fills a trigger table with the given grid rows (row 0 = the names); every row
// as wide as the first. Column c gets the width 10 * (c + 1), so that exchanges
// of widths can be seen.
inline void FillTable(TriggerTable& table, const std::vector<QStringList>& rows) {
    const int columns = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    TriggerTableData data;
    data.Reset(columns, static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < columns; ++c)
            data.SetCell(c, r, rows[static_cast<size_t>(r)].value(c).toStdString());
    for (int c = 0; c < columns; ++c)
        data.ColWidths()[static_cast<size_t>(c)] = 10 * (c + 1);
    table.ReplaceData(std::move(data));
}
