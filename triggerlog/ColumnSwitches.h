#pragma once

#include <QCheckBox>

#include <array>
#include <functional>
#include <vector>

// One switch per column position of the trigger table; a switched-on column is
// written to the photo log. Slots past the column count are null.
constexpr int kColumnSwitchSlots = 100;
using ColumnSwitchSlots = std::array<QCheckBox*, kColumnSwitchSlots>;

// The placement rule: the left edge of each column's switch, for the given
// column widths. A running position starts at 0; each column adds half its width
// (integer division) plus 1 before its switch and half its width after it.
std::vector<int> SwitchLeftEdges(const std::vector<int>& widths);

// Frees every switch in the slots, then creates one unchecked switch per column
// on the panel, placed by the rule; bind connects each new switch's handler.
void RebuildColumnSwitches(ColumnSwitchSlots& switches, QWidget* panel,
                           const std::vector<int>& widths,
                           const std::function<void(QCheckBox*)>& bind);

// Moves the existing switches to the rule's places for the given widths.
void LayOutColumnSwitches(const ColumnSwitchSlots& switches, const std::vector<int>& widths);

// The states of the first count switches; a missing switch counts as off.
std::vector<bool> SwitchStates(const ColumnSwitchSlots& switches, int count);
