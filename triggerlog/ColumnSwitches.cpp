/*
 * Creates, places and reads the row of check boxes belonging to the table columns. A rebuild
 * deletes the old boxes, fills the slots with new ones and ends in the layout step, which can also
 * run alone when only the widths change. The slots hold plain pointers shared by these functions,
 * so each must be null or point to a living box.
 */
#include "ColumnSwitches.h"

#include <algorithm>

std::vector<int> SwitchLeftEdges(const std::vector<int>& widths) {
    std::vector<int> lefts;
    lefts.reserve(widths.size());
    int x = 0;
    for (int width : widths) {
        // Widths 100 and 51 give left edges 51 and 127: the first column advances x by 50 + 1 + 50
        // to 101, the second adds 25 + 1 before its switch.
        x += width / 2 + 1;
        lefts.push_back(x);
        x += width / 2;
    }
    return lefts;
}

void RebuildColumnSwitches(ColumnSwitchSlots& switches, QWidget* panel,
                           const std::vector<int>& widths,
                           const std::function<void(QCheckBox*)>& bind) {
    for (QCheckBox*& slot : switches) {
        delete slot;
        slot = nullptr;
    }
    const int count = std::min<int>(static_cast<int>(widths.size()), kColumnSwitchSlots);
    for (int c = 0; c < count; ++c) {
        auto* box = new QCheckBox(panel);
        box->setObjectName(QStringLiteral("ColumnCheckBox%1").arg(c));
        switches[static_cast<size_t>(c)] = box;
        if (bind)
            bind(box);
        box->show();
    }
    LayOutColumnSwitches(switches, widths);
}

void LayOutColumnSwitches(const ColumnSwitchSlots& switches, const std::vector<int>& widths) {
    const std::vector<int> lefts = SwitchLeftEdges(widths);
    for (size_t c = 0; c < lefts.size() && c < switches.size(); ++c) {
        QCheckBox* box = switches[c];
        if (box == nullptr)
            continue;
        const int panelHeight = box->parentWidget() ? box->parentWidget()->height() : 31;
        box->setGeometry(lefts[c], panelHeight - 20, 15, box->sizeHint().height());
    }
}

std::vector<bool> SwitchStates(const ColumnSwitchSlots& switches, int count) {
    std::vector<bool> states(static_cast<size_t>(std::max(count, 0)), false);
    // Positions past the slot array stay false, so the result still has count entries.
    for (int c = 0; c < count && c < kColumnSwitchSlots; ++c)
        states[static_cast<size_t>(c)] =
            switches[static_cast<size_t>(c)] != nullptr && switches[static_cast<size_t>(c)]->isChecked();
    return states;
}
