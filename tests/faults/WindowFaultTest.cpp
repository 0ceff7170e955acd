// Faults met by the window during a session: a photo folder that cannot be
// written, the photo log's name taken by a folder, a photo that goes away during
// the run and a log file that goes away before it is read.

#include "FaultSupport.h"
#include "WindowDriver.h"

#include "Components.h"
#include "ExifDll.h"
#include "SampleFlight.h"
#include "TestSupport.h"
#include "TriggerTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace {

constexpr int kEvents = 6;

// The window with a sample flight read, its first photo chosen and a photo log
// written once: the earlier log that no fault may touch.
class WindowFault : public ::testing::Test {
protected:
    void SetUp() override {
        SampleFlightPlan plan;
        plan.events = kEvents;
        plan.cameraClockOffsetMs = 4000;
        flight = WriteSampleFlight(dir.path(), plan);
        driver.Show();
        ASSERT_TRUE(driver.Messages().empty()) << "the EXIF plugin did not load";
        driver.ReadLog(flight.logPath);
        driver.ChoosePhoto(flight.photoPaths[0]);
        driver.CreatePhotolog();
        earlierPhotolog = ReadFile(PhotologPath());
        ASSERT_FALSE(earlierPhotolog.empty());
        ASSERT_TRUE(driver.Messages().empty());
    }

    TFMain& window() { return driver.Window(); }
    QString PhotologPath() const { return PhotologPathOf(flight.photoFolder); }
    QString OnlyMessage() {
        EXPECT_EQ(driver.Messages().size(), 1u);
        return driver.Messages().empty() ? QString() : driver.Messages().front().text;
    }
    // The program goes on: the next run writes the photo log without a word.
    void ExpectAGoodRunAfterwards() {
        driver.ClearMessages();
        QFile::remove(PhotologPath());
        driver.CreatePhotolog();
        EXPECT_TRUE(driver.Messages().empty());
        EXPECT_EQ(driver.MemoLines().count(QStringLiteral("Finished !")), 1);
        EXPECT_TRUE(QFile::exists(PhotologPath()));
    }

    QTemporaryDir dir;
    SampleFlight flight;
    WindowDriver driver;
    std::string earlierPhotolog;
};

TEST_F(WindowFault, ReadOnlyPhotoFolderIsReportedAndKeepsTheEarlierLog) {
    {
        ReadOnlyFolder readOnly(flight.photoFolder);
        if (!readOnly.BlocksWrites())
            GTEST_SKIP() << "this user writes into read-only folders (root)";
        const QStringList before = NamesIn(flight.photoFolder);
        driver.CreatePhotolog();
        EXPECT_TRUE(OnlyMessage().startsWith("Cannot write the photo log " +
                                             QDir::toNativeSeparators(PhotologPath())));
        EXPECT_EQ(ReadFile(PhotologPath()), earlierPhotolog);
        EXPECT_EQ(NamesIn(flight.photoFolder), before);
        EXPECT_FALSE(window().ProgressBar->isVisible());
    }
    ExpectAGoodRunAfterwards();
}

TEST_F(WindowFault, PhotologNameTakenByAFolderIsRefusedAndTheFolderKept) {
    const QString taken = flight.photoFolder + QStringLiteral("taken.txt");
    ASSERT_TRUE(QDir().mkpath(taken));
    QFile keep(taken + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly) && keep.write("kept") == 4);
    keep.close();

    window().EOutputName->setText(QStringLiteral("taken.txt"));
    driver.CreatePhotolog();
    EXPECT_EQ(OnlyMessage(), QStringLiteral("The photo log's name is a folder: taken.txt"));
    EXPECT_TRUE(QFileInfo(taken).isDir());
    EXPECT_EQ(ReadFile(taken + QStringLiteral("/keep.txt")), "kept");
    EXPECT_EQ(ReadFile(PhotologPath()), earlierPhotolog);
    EXPECT_EQ(NamesIn(flight.photoFolder).filter(QStringLiteral("taken")),
              QStringList{QStringLiteral("taken.txt")});

    window().EOutputName->setText(QStringLiteral("photolog.txt"));
    ExpectAGoodRunAfterwards();
}

TEST_F(WindowFault, PhotoDeletedDuringTheRunIsSkippedAndTheRestWritten) {
    const QString gone = flight.photoPaths[3];
    // The photo goes once the folder has been listed. Helpers reading ahead
    // may have read it by then, so the photos are read on the run's thread
    // alone, in order, as with a plugin that does not say it may run on
    // several threads: none is read before the listing is reported.
    const bool threadSafe = std::exchange(ExifReadDateThreadSafe, false);
    const auto restore = qScopeGuard([threadSafe] { ExifReadDateThreadSafe = threadSafe; });
    TMemo* memoWidget = window().MInfo;
    const auto connection =
        QObject::connect(memoWidget, &QPlainTextEdit::textChanged, memoWidget, [memoWidget, gone] {
            if (memoWidget->toPlainText().contains(QStringLiteral("files found.")))
                QFile::remove(gone);
        });
    driver.CreatePhotolog();
    QObject::disconnect(connection);
    EXPECT_TRUE(driver.Messages().empty());
    const QStringList memo = driver.MemoLines();
    const QStringList goneLines = memo.filter(QFileInfo(gone).fileName() + ": ? ");
    ASSERT_EQ(goneLines.size(), 1);
    EXPECT_TRUE(goneLines[0].endsWith("File skipped: Photo not found"))
        << goneLines[0].toStdString();
    EXPECT_TRUE(memo.contains("ERROR while reading EXIF information!"));
    EXPECT_TRUE(memo.contains(
        QStringLiteral("%1 of %2 matching files found .").arg(kEvents - 1).arg(kEvents)));
    const QString photolog = QString::fromStdString(ReadFile(PhotologPath()));
    EXPECT_FALSE(photolog.contains(QFileInfo(gone).fileName()));
    EXPECT_TRUE(photolog.contains(QFileInfo(flight.photoPaths[4]).fileName()));
    ExpectAGoodRunAfterwards();
}

TEST_F(WindowFault, LogRemovedBetweenChoosingAndReadingKeepsTheTable) {
    const QString log = WriteFile(dir, QStringLiteral("second.txt"), ReadFile(flight.logPath));
    int dialogs = 0;
    // The first choice is gone by the time it is read; the next one is there.
    SetFileDialogHandler([&](QWidget*, const TOpenDialog&) {
        if (dialogs++ > 0)
            return flight.logPath;
        QFile::remove(log);
        return log;
    });
    const auto readLog = [this] {
        window().JvPageControl1->SetActivePage(window().TabReadFile);
        QTest::mouseClick(window().RzButton1, Qt::LeftButton);
    };
    readLog();
    const QString message = OnlyMessage();
    EXPECT_TRUE(message.contains(QStringLiteral("Cannot open the trigger log")) &&
                message.contains(QFileInfo(log).fileName()))
        << message.toStdString();
    // What was read before stays, in view.
    EXPECT_FALSE(window().Grid->isHidden());
    EXPECT_EQ(window().Table()->DataRowCount(), kEvents);
    EXPECT_TRUE(window().TabCreateOutput->TabVisible());
    EXPECT_EQ(ReadFile(PhotologPath()), earlierPhotolog);
    ExpectAGoodRunAfterwards();

    driver.ClearMessages();
    readLog();
    EXPECT_TRUE(driver.Messages().empty());
    EXPECT_FALSE(window().Grid->isHidden());
    EXPECT_EQ(window().Table()->DataRowCount(), kEvents);
}

} // namespace

namespace {

// ESC while a log is read stops the reading; the table read before stays.
TEST_F(WindowFault, EscWhileALogIsReadStopsItAndKeepsTheTable) {
    const QString second = WriteFile(dir, QStringLiteral("second.txt"), ReadFile(flight.logPath));
    // Delivered by the first look for pending events inside the reading, which
    // a small log reaches at once only when told to.
    const auto restore = qScopeGuard([before = TFMain::SetLogReadEventIntervalForTests(0)] {
        TFMain::SetLogReadEventIntervalForTests(before);
    });
    QCoreApplication::postEvent(window().RzButton1,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    driver.ReadLog(second);
    EXPECT_EQ(OnlyMessage(), QStringLiteral("STOPPED: User canceled operation"));
    EXPECT_FALSE(window().Grid->isHidden());
    EXPECT_EQ(window().Table()->DataRowCount(), kEvents);
    EXPECT_TRUE(window().TabCreateOutput->TabVisible());
    ExpectAGoodRunAfterwards();
}

} // namespace
