/*
 * Picks a data cell's background as a Windows colour value and converts such values for Qt.
 */
#include "CellColours.h"

uint32_t CellBackground(bool switchedOn, bool startRow) {
    const uint32_t background = switchedOn ? kCellSwitchedOn : kCellSwitchedOff;
    // Light yellow 0x99EEEE becomes 0x99EEAA.
    return startRow ? (background & kStartRowMask) : background;
}

QColor FromWindowsColor(uint32_t bbggrr) {
    return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
                  static_cast<int>((bbggrr >> 16) & 0xFF));
}
