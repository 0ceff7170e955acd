#pragma once

#include "TriggerTable.h"

#include <QFont>

#include <vector>

// The loader's column widths: the pixel width of the widest text of each column,
// header included, plus 10, measured in the given font.
std::vector<int> MeasureColumnWidths(const TriggerTableData& table, const QFont& font);
