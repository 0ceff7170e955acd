#include "CellColours.h"

#include "NumberFormat.h"
#include "TriggerTable.h"

uint32_t CellBackground(bool switchedOn, bool startRow) {
    const uint32_t background = switchedOn ? kCellSwitchedOn : kCellSwitchedOff;
    return startRow ? (background & kStartRowMask) : background;
}

QColor FromWindowsColor(uint32_t bbggrr) {
    return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
                  static_cast<int>((bbggrr >> 16) & 0xFF));
}

int CounterColumn(const TriggerTable& table) {
    return table.FindColumn(QStringLiteral("Counter"));
}

bool IsStartRow(const TriggerTable& table, int row, double startValue) {
    return IsStartRow(table, CounterColumn(table), row, startValue);
}

bool IsStartRow(const TriggerTable& table, int counterColumn, int row, double startValue) {
    if (counterColumn < 0)
        return false;
    const std::optional<int32_t> counter = ParseInt32(table.CellUtf8(counterColumn, row));
    return counter && static_cast<double>(*counter) == startValue;
}
