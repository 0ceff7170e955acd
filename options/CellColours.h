#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

// Cell backgrounds of the table as Windows colour values, 0x00BBGGRR.
constexpr uint32_t kCellSwitchedOff = 0xFFFFFF; // white
constexpr uint32_t kCellSwitchedOn = 0x99EEEE;  // light yellow
// The start row keeps the column's colour with its red part masked.
constexpr uint32_t kStartRowMask = 0xFFFFAA;

uint32_t CellBackground(bool switchedOn, bool startRow);

QColor FromWindowsColor(uint32_t bbggrr);
