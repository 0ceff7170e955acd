/*
 * Checks where the column switches go and how a rebuild replaces them. The placement is tested
 * first as plain numbers worked out from column widths. Real check boxes are then built on a panel
 * and rebuilt with fewer columns, and must stand at those same edges.
 */
#include "ColumnSwitches.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

TEST(ColumnSwitches, PlacementRule) {
    EXPECT_EQ(SwitchLeftEdges({64}), (std::vector<int>{33}));
    // Each edge is the column's start plus half its width, rounded down, plus 1: 60 gives 30 + 1 =
    // 31; the next column starts at 61, so 80 gives 61 + 40 + 1 = 102.
    EXPECT_EQ(SwitchLeftEdges({60, 80}), (std::vector<int>{31, 102}));
    // An odd width advances by the width, an even one by the width plus 1.
    EXPECT_EQ(SwitchLeftEdges({61, 61, 10}), (std::vector<int>{31, 92, 128}));
    EXPECT_TRUE(SwitchLeftEdges({}).empty());
}

TEST(ColumnSwitches, RebuildFreesTheOldSwitchesAndFillsOneSlotPerColumn) {
    QWidget panel;
    panel.resize(400, 31);
    ColumnSwitchSlots switches{};
    int bound = 0;
    RebuildColumnSwitches(switches, &panel, std::vector<int>(7, 50), [&](QCheckBox*) { ++bound; });
    EXPECT_EQ(bound, 7);
    for (int c = 0; c < kColumnSwitchSlots; ++c)
        EXPECT_EQ(switches[static_cast<size_t>(c)] != nullptr, c < 7) << c;
    // A QPointer turns null when its object is destroyed, which tells a deleted switch from one
    // merely dropped from its slot.
    QPointer<QCheckBox> old = switches[6];

    RebuildColumnSwitches(switches, &panel, {60, 80, 10, 10, 10}, {});
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(panel.findChildren<QCheckBox*>().size(), 5);
    for (int c = 0; c < kColumnSwitchSlots; ++c)
        EXPECT_EQ(switches[static_cast<size_t>(c)] != nullptr, c < 5) << c;
    EXPECT_EQ(switches[0]->x(), 31);
    EXPECT_EQ(switches[1]->x(), 102);
    EXPECT_EQ(switches[0]->y(), 11);
    EXPECT_EQ(switches[0]->width(), 15);
    EXPECT_FALSE(switches[0]->isChecked());

    switches[1]->setChecked(true);
    // Six states are asked for but only five switches exist: the empty slot reads as false.
    EXPECT_EQ(SwitchStates(switches, 6), (std::vector<bool>{false, true, false, false, false, false}));
}
