// Flight controllers' logs in the window: the trigger table of a DataFlash log,
// and the choice of a camera in a log that records several.

#include "WindowDriver.h"

#include "SampleFlight.h"
#include "TriggerTable.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FlightLogWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        driver.Show();
    }

    SampleFlight Flight(const QString& folder, int cameras) {
        SampleFlightPlan plan;
        plan.firstTrigger = QDateTime(QDate(2024, 6, 8), QTime(10, 14, 5, 237));
        plan.events = 24;
        plan.logger = TriggerLogger::ArduPilot;
        plan.cameras = cameras;
        return WriteSampleFlight(dir.filePath(folder), plan);
    }

    QTemporaryDir dir;
    WindowDriver driver;
};

TEST_F(FlightLogWindow, ADataFlashLogLoadsIntoTheColumnsOfTheTriggerLog) {
    driver.ReadLog(Flight(QStringLiteral("one"), 1).logPath);
    EXPECT_TRUE(driver.Messages().empty());
    EXPECT_TRUE(driver.Choices().empty());
    EXPECT_EQ(driver.ActivePageName(), QStringLiteral("TabSelectPhoto"));
    const TriggerTable& table = *driver.Window().Table();
    EXPECT_EQ(table.Names().mid(0, 7),
              (QStringList{"Counter", "Time", "Longitude", "Latitude", "GPSAltitude[m](raw)",
                           "BaroAltitude[m]", "Compass[deg]"}));
    EXPECT_EQ(table.DataRowCount(), 24);
    EXPECT_EQ(table.Cell(1, 1), QStringLiteral("2024-06-08T10:14:05.410"));
    EXPECT_EQ(driver.Window().EFirstPosition->maximum(), 24);
}

// The choice names each camera with its events; the camera chosen fills the
// table, and a cancelled choice leaves the table and the pages as they were.
TEST_F(FlightLogWindow, SeveralCamerasAreChosenInAChoiceBox) {
    const SampleFlight two = Flight(QStringLiteral("two"), 2);
    driver.AnswerNextChoice(1);
    driver.ReadLog(two.logPath);
    ASSERT_EQ(driver.Choices().size(), 1u);
    EXPECT_EQ(driver.Choices()[0].buttons,
              (QStringList{"Camera 0 (24 events)", "Camera 1 (24 events)"}));
    const TriggerTable& table = *driver.Window().Table();
    ASSERT_EQ(table.DataRowCount(), 24);
    EXPECT_EQ(table.Cell(1, 1), QStringLiteral("2024-06-08T10:14:05.510"));

    const QStringList tabs = driver.VisibleTabs();
    driver.ReadLog(two.logPath); // no answer: the box is closed
    EXPECT_EQ(driver.Choices().size(), 2u);
    EXPECT_TRUE(driver.Messages().empty());
    EXPECT_EQ(driver.VisibleTabs(), tabs);
    EXPECT_EQ(table.Cell(1, 1), QStringLiteral("2024-06-08T10:14:05.510"));
}

} // namespace
