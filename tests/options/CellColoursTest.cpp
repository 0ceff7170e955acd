/*
 * Checks how a grid cell looks: its background by column switch and start event, its trimmed text,
 * and the pixels painted from both. The delegate reads the table, the switches and the start value
 * through a pointer and two callbacks, so a test changes these and asks again without telling the
 * delegate. Table rows count the header as row 0, while model rows begin at the first event.
 */
#include "CellColours.h"
#include "GridCellDelegate.h"

#include "TableFixture.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace {

TEST(CellColours, FourBackgrounds) {
    EXPECT_EQ(CellBackground(false, false), 0xFFFFFFu);
    EXPECT_EQ(CellBackground(true, false), 0x99EEEEu);
    EXPECT_EQ(CellBackground(false, true), 0xFFFFAAu);
    // The mixed colour keeps the bits that both single colours have: 0x99EEEE and 0xFFFFAA
    // combined by AND give 0x99EEAA.
    EXPECT_EQ(CellBackground(true, true), 0x99EEAAu);
    // Windows values keep red in the low byte.
    EXPECT_EQ(FromWindowsColor(0x99EEEE), QColor(238, 238, 153));
    // In 0xFFFFAA the low byte AA is red, so red is 170 while green and blue are 255.
    EXPECT_EQ(FromWindowsColor(0xFFFFAA), QColor(170, 255, 255));
    EXPECT_EQ(FromWindowsColor(0x99EEAA), QColor(170, 238, 153));
}

TEST(CellColours, DisplayTextIsTrimmedOfBlanksAndControlCharacters) {
    EXPECT_EQ(CellDisplayText("  12.5\t "), "12.5");
    // Only the ends are trimmed; the blank between x and y stays.
    EXPECT_EQ(CellDisplayText(QString("\x01x y\x1f")), "x y");
    EXPECT_EQ(CellDisplayText(" \t"), "");
}

class DelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        FillTable(table, {{"Time", "Counter", "Lat"}, {"t1", "1", "50"}, {"t2", "2", "51"}});
    }
    TriggerTable table;
    std::vector<bool> switches{false, false, true};
    double startValue = 2;
    // The delegate is declared last because it takes the table's address and its callbacks read
    // the other members. The callbacks look at the current values on each call.
    GridCellDelegate delegate{&table, [this](int c) { return switches.at(static_cast<size_t>(c)); },
                              [this] { return startValue; }, nullptr};
};

TEST_F(DelegateTest, BackgroundFollowsSwitchAndStartRow) {
    // Model row 0 is the first data row (counter 1), row 1 the second.
    EXPECT_EQ(delegate.Background(table.index(0, 0)), QColor(255, 255, 255));
    EXPECT_EQ(delegate.Background(table.index(0, 2)), QColor(238, 238, 153));
    EXPECT_EQ(delegate.Background(table.index(1, 0)), QColor(170, 255, 255));
    EXPECT_EQ(delegate.Background(table.index(1, 2)), QColor(170, 238, 153));
    // Start value 1 moves the start row to model row 0, and column 2 loses its own colour.
    startValue = 1;
    switches[2] = false;
    EXPECT_EQ(delegate.Background(table.index(0, 0)), QColor(170, 255, 255));
    EXPECT_EQ(delegate.Background(table.index(1, 2)), QColor(255, 255, 255));
}

// The start event is found again whenever the columns or cells change under the
// grid.
TEST_F(DelegateTest, StartRowFollowsTheCounterColumnThroughChanges) {
    const QColor startRow(170, 255, 255), plain(255, 255, 255);
    ASSERT_EQ(delegate.Background(table.index(1, 0)), startRow);
    table.SwapColumns(1, 2); // Time, Lat, Counter
    EXPECT_EQ(delegate.Background(table.index(1, 0)), startRow);
    table.MoveColumn(2, 0); // Counter, Time, Lat
    EXPECT_EQ(delegate.Background(table.index(1, 0)), startRow);
    // Table row 1 is model row 0. Both events now have counter 2, and the first one wins.
    table.SetCell(0, 1, QStringLiteral("2"));
    EXPECT_EQ(delegate.Background(table.index(0, 0)), startRow) << "the first event with it";
    EXPECT_EQ(delegate.Background(table.index(1, 0)), plain);
    // With the header renamed no counter column is left. Both cells still hold 2, so a search for
    // 1 would find nothing; the value is taken as a row number counted from 1.
    table.SetCell(0, 0, QStringLiteral("Count"));
    startValue = 1; // without a counter column: the row
    EXPECT_EQ(delegate.Background(table.index(0, 0)), startRow);
    EXPECT_EQ(delegate.Background(table.index(1, 0)), plain);
    // Counter 1 now stands in the second event, which tells a search by counter from a choice by
    // row.
    FillTable(table, {{"Counter", "Time", "Lat"}, {"2", "t1", "50"}, {"1", "t2", "51"}});
    EXPECT_EQ(delegate.Background(table.index(0, 0)), plain);
    EXPECT_EQ(delegate.Background(table.index(1, 0)), startRow);
}

TEST_F(DelegateTest, PaintsTheWholeCellAndCentredBlackText) {
    QImage image(60, 24, QImage::Format_RGB32);
    // Red marks what the delegate leaves unpainted, so a corner it missed would show.
    image.fill(Qt::red);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 60, 24);
    option.font = QFont("Tahoma", 8);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        delegate.paint(&painter, option, table.index(1, 2)); // start row, switched on
    }
    EXPECT_EQ(image.pixelColor(0, 0), QColor(170, 238, 153));
    EXPECT_EQ(image.pixelColor(59, 23), QColor(170, 238, 153));
    // The text sits in the middle: dark pixels near the centre, none at the edges.
    int darkInMiddle = 0;
    int darkAtEdges = 0;
    // The background has a lightness of about 195 and the red fill 127, so only text pixels fall
    // below 100.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 60; ++x)
            if (image.pixelColor(x, y).lightness() < 100)
                ++((x >= 20 && x < 40) ? darkInMiddle : darkAtEdges);
    EXPECT_GT(darkInMiddle, 0);
    EXPECT_EQ(darkAtEdges, 0);
}

} // namespace
