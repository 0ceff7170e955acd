#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

class TriggerTable;

// Cell backgrounds of the table as Windows colour values, 0x00BBGGRR.
constexpr uint32_t kCellSwitchedOff = 0xFFFFFF; // white
constexpr uint32_t kCellSwitchedOn = 0x99EEEE;  // light yellow
// The start row keeps the column's colour with its red part masked.
constexpr uint32_t kStartRowMask = 0xFFFFAA;

uint32_t CellBackground(bool switchedOn, bool startRow);

QColor FromWindowsColor(uint32_t bbggrr);

// The "Counter" column, found ignoring letter case; -1 for a table without it.
int CounterColumn(const TriggerTable& table);

// True when the row's cell in the counter column is a whole number equal to the
// start value. A table without that column, or a cell that is no whole number,
// marks no row.
bool IsStartRow(const TriggerTable& table, int row, double startValue);
// The same with the counter column already found (-1: none).
bool IsStartRow(const TriggerTable& table, int counterColumn, int row, double startValue);
