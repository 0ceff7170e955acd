#include "WindowDriver.h"

#include "Components.h"
#include "ExifPluginStateGuard.h"
#include "OutputOptions.h"
#include "SampleFlight.h"
#include "TestSupport.h"
#include "TriggerTable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

// The window with a sample flight read and its first photo chosen: 30 photos
// for 30 events, the 12th trigger without photo, an extra photo after the 20th.
class OutputWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SampleFlightPlan plan;
        plan.missedTrigger = 12;
        plan.extraPhotoAfter = 20;
        plan.cameraClockOffsetMs = -7000;
        flight = WriteSampleFlight(dir.path(), plan);
        driver.Show();
        ASSERT_TRUE(driver.Messages().empty()) << "the EXIF plugin did not load";
        driver.ReadLog(flight.logPath);
        driver.ChoosePhoto(flight.photoPaths[0]);
        ASSERT_EQ(window().EPhotoFilename->text(), QDir::toNativeSeparators(flight.photoPaths[0]));
    }
    TFMain& window() { return driver.Window(); }
    QString PhotologPath() const { return PhotologPathOf(flight.photoFolder); }

    QTemporaryDir dir;
    SampleFlight flight;
    WindowDriver driver;
};

TEST_F(OutputWindowTest, CreatesThePhotologAndReportsInTheMemo) {
    driver.CreatePhotolog();
    EXPECT_TRUE(driver.Messages().empty());
    const QStringList memo = driver.MemoLines();
    EXPECT_EQ(memo.first(), "Using Path: " + QDir::toNativeSeparators(flight.photoFolder));
    EXPECT_EQ(memo[1], "Using EXIF time");
    EXPECT_EQ(memo[2], "Time Difference: 00:00:07");
    EXPECT_EQ(memo[3], "30 files found.");
    EXPECT_EQ(memo[4], ""); // the count text ends in a line feed
    EXPECT_TRUE(memo.contains("29 of 30 matching files found ."));
    EXPECT_EQ(memo.count("Finished !"), 1);

    const std::string photolog = ReadFile(PhotologPath());
    EXPECT_EQ(QString::fromStdString(photolog).count("\r\n"), 2 + 29);
    EXPECT_NE(photolog.find("\r\nIMG_0001.JPG"), std::string::npos);
    const auto extra = std::find(flight.photoEvents.begin(), flight.photoEvents.end(), 0);
    const QString extraName =
        QFileInfo(flight.photoPaths[extra - flight.photoEvents.begin()]).fileName();
    EXPECT_EQ(extraName, "IMG_0020.JPG");
    EXPECT_EQ(photolog.find(extraName.toStdString()), std::string::npos);
    EXPECT_EQ(window().windowTitle(), QDir::toNativeSeparators(flight.photoFolder));
    EXPECT_TRUE(window().MInfo->isVisible());
    EXPECT_FALSE(window().ProgressBar->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The window shows memo lines and progress steps in batches; at the end the
// memo holds every photo's line in order and the bar every step.
TEST_F(OutputWindowTest, MemoAndBarHoldEveryPhotoAtTheEnd) {
    driver.CreatePhotolog();
    const QStringList photoLines = driver.MemoLines().filter(": ? ");
    ASSERT_EQ(photoLines.size(), flight.photoPaths.size());
    for (qsizetype i = 0; i < photoLines.size(); ++i)
        EXPECT_TRUE(photoLines[i].startsWith(QFileInfo(flight.photoPaths[i]).fileName() + ": ? "))
            << photoLines[i].toStdString();
    EXPECT_EQ(window().ProgressBar->maximum(), flight.photoPaths.size());
    EXPECT_EQ(window().ProgressBar->value(), window().ProgressBar->maximum());
}

// Many steps at once leave the bar where as many single steps leave it, also
// when they would run past either end.
TEST(ProgressBarSteps, ManyAtOnceEqualSingleSteps) {
    struct Case {
        int minimum, maximum, start, step, times;
    };
    for (const Case c :
         {Case{0, 10, 0, 1, 4}, Case{0, 10, 8, 1, 5}, Case{0, 10, 0, 3, 5}, Case{0, 10, 3, -2, 4},
          Case{0, 10, 10, 1, 2}, Case{0, 10, 2, 1, 0}, Case{0, 0, 0, 1, 3}}) {
        TProgressBar many(QStringLiteral("Many"), nullptr);
        TProgressBar single(QStringLiteral("Single"), nullptr);
        for (TProgressBar* bar : {&many, &single}) {
            bar->setRange(c.minimum, c.maximum);
            bar->setValue(c.start);
            bar->SetStep(c.step);
        }
        many.StepIt(c.times);
        for (int i = 0; i < c.times; ++i)
            single.StepIt();
        EXPECT_EQ(many.value(), single.value()) << c.start << " + " << c.times << " x " << c.step;
    }
}

TEST_F(OutputWindowTest, ASecondClickDuringARunIsIgnored) {
    bool fired = false;
    QTimer::singleShot(0, &window(), [this, &fired] {
        fired = true;
        EXPECT_TRUE(window().ProgressBar->isVisible()) << "the click came after the run";
        window().BCreateOutputFile->click();
    });
    driver.CreatePhotolog();
    EXPECT_TRUE(fired);
    EXPECT_EQ(driver.MemoLines().count("Finished !"), 1);
    EXPECT_EQ(driver.MemoLines().count("Using EXIF time"), 1);
}

// The progress bar is shown only during a run: every paint it gets comes from one.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

TExifReadDate RealReadDate = nullptr;

double QUINDLE_EXIF_CALL SlowReadDate(const char* path) {
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    return RealReadDate(path);
}

TEST_F(OutputWindowTest, ARunIsPaintedOnlyWhenItLastsLongEnoughToBeSeen) {
    PaintCounter progress(window().ProgressBar);
    QElapsedTimer run;
    run.start();
    driver.CreatePhotolog(); // 30 photos from the page cache: a few milliseconds
    // A machine too busy to end it within the first 40 ms shows it, as it should.
    if (run.elapsed() < 40) {
        EXPECT_EQ(progress.paints, 0);
    }
    EXPECT_TRUE(window().updatesEnabled());

    RealReadDate = ExifReadDateProc;
    {
        const ExifPluginStateGuard plugin;
        ExifReadDateProc = SlowReadDate;
        driver.CreatePhotolog(); // 4 ms a photo
    }
    EXPECT_GT(progress.paints, 0);
    EXPECT_EQ(driver.MemoLines().count("Finished !"), 1);
    EXPECT_TRUE(window().updatesEnabled());
}

TEST_F(OutputWindowTest, EscStopsTheRunWithoutWritingAFile) {
    QTimer::singleShot(0, &window(), [this] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(window().MInfo, &press);
    });
    driver.CreatePhotolog();
    EXPECT_EQ(driver.MemoLines().last(), "STOPPED: User canceled operation");
    // Seen after photo 0: no photo was paired, so none is reported.
    EXPECT_EQ(driver.MemoLines().filter(": ? ").size(), 0);
    EXPECT_EQ(window().ProgressBar->value(), 1);
    EXPECT_FALSE(QFile::exists(PhotologPath()));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(window().BCheckMatching->isVisible());
}

TEST_F(OutputWindowTest, AfterARunThePictureOfTheMatchingIsOneClickAway) {
    EXPECT_FALSE(window().BCheckMatching->isVisible());
    driver.CreatePhotolog();
    ASSERT_TRUE(window().BCheckMatching->isVisible());
    EXPECT_EQ(window().LGap->text(), "Gap photo - trigger: median 0.00 s, largest 0.00 s");
    EXPECT_TRUE(driver.MemoLines().contains(window().LGap->text()));
    window().BCheckMatching->click();
    auto* picture = window().findChild<TMatchingWindow*>("MatchingWindow");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    const MatchingCounts counts = CountsOf(picture->View()->Plot().Matching());
    EXPECT_EQ(counts.paired, 29);
    EXPECT_EQ(counts.triggersWithoutPhoto, 1);
    EXPECT_EQ(counts.photosWithoutTrigger, 1);
    ASSERT_TRUE(picture->View()->Plot().PositionsOfEvents());
    EXPECT_EQ(picture->View()->Plot().PositionsOfEvents()->size(), 30u);
    // A picture belongs to its log.
    driver.ReadLog(flight.logPath);
    EXPECT_FALSE(window().BCheckMatching->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window().findChild<TMatchingWindow*>("MatchingWindow"), nullptr);
}

TEST_F(OutputWindowTest, AnErrorIsShownAndTheMemoKept) {
    driver.CreatePhotolog();
    const QString before = window().MInfo->toPlainText();
    QFile::remove(PhotologPath());
    window().Table()->SetCell(1, 1, QStringLiteral("later"));
    driver.CreatePhotolog();
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_TRUE(driver.Messages()[0].text.contains("\"later\""))
        << driver.Messages()[0].text.toStdString();
    EXPECT_EQ(window().MInfo->toPlainText(), before);
    EXPECT_FALSE(QFile::exists(PhotologPath()));
    EXPECT_FALSE(window().ProgressBar->isVisible());
}

// A run lets window events through between photos. What a user does then to
// change what it reads (another log, layout, separator, counter, photo, a
// column switched off) does nothing: those controls are greyed out. Afterwards
// they are as before, and the photo log is that of an undisturbed run.
TEST_F(OutputWindowTest, ControlsThatChangeARunDoNothingWhileItRuns) {
    driver.CreatePhotolog();
    const std::string undisturbed = ReadFile(PhotologPath());
    QFile::remove(PhotologPath());
    const std::vector<QWidget*> controls = window().ControlsThatChangeARun();
    std::vector<bool> enabledBefore;
    for (const QWidget* control : controls)
        enabledBefore.push_back(control->isEnabled());
    const int layout = window().CBDataFormat->currentIndex();
    const int separator = window().CBSeperator->currentIndex();
    const double counter = window().EFirstPosition->value();
    const QString photo = window().EPhotoFilename->text();
    const bool firstColumnOn = ColumnCheckBoxes[0]->isChecked();
    const QStringList titlesBefore = driver.DialogTitles();
    bool pressed = false, allGreyed = true;
    QTimer::singleShot(0, &window(), [&] {
        pressed = true;
        for (const QWidget* control : controls)
            allGreyed = allGreyed && !control->isEnabled();
        driver.AnswerNextDialog(flight.logPath);
        QTest::mouseClick(window().RzButton1, Qt::LeftButton);
        QTest::mouseClick(window().RzButton2, Qt::LeftButton);
        QTest::keyClick(window().CBDataFormat, Qt::Key_Down);
        QTest::keyClick(window().CBSeperator, Qt::Key_Down);
        QTest::keyClick(window().EFirstPosition, Qt::Key_Up);
        QTest::keyClicks(window().EPhotoFilename, QStringLiteral("x"));
        QTest::mouseClick(ColumnCheckBoxes[0], Qt::LeftButton);
    });
    driver.CreatePhotolog();
    ASSERT_TRUE(pressed) << "the run let no window event through";
    EXPECT_TRUE(allGreyed);
    EXPECT_EQ(driver.DialogTitles(), titlesBefore);
    EXPECT_TRUE(driver.Messages().empty());
    EXPECT_EQ(ReadFile(PhotologPath()), undisturbed);
    EXPECT_EQ(window().CBDataFormat->currentIndex(), layout);
    EXPECT_EQ(window().CBSeperator->currentIndex(), separator);
    EXPECT_EQ(window().EFirstPosition->value(), counter);
    EXPECT_EQ(window().EPhotoFilename->text(), photo);
    EXPECT_EQ(ColumnCheckBoxes[0]->isChecked(), firstColumnOn);
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(controls[i]->isEnabled(), enabledBefore[i])
            << controls[i]->objectName().toStdString();
}

// A layout of one's own with no column switched on does not replace the photo
// log with its header lines; the message says where to switch them on.
TEST_F(OutputWindowTest, AUserLayoutWithoutColumnsDoesNotRun) {
    driver.CreatePhotolog();
    const std::string good = ReadFile(PhotologPath());
    for (int position = 0; position < window().Table()->ColCount(); ++position)
        ColumnCheckBoxes[static_cast<size_t>(position)]->setChecked(false);
    window().ColumnCheckBoxClick();
    ASSERT_EQ(window().CBDataFormat->currentIndex(), UserDefined);
    driver.CreatePhotolog();
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_TRUE(driver.Messages()[0].text.contains("\"Change Output options\" page"))
        << driver.Messages()[0].text.toStdString();
    EXPECT_EQ(ReadFile(PhotologPath()), good);
}

// OpenDroneMap reads its file only as geo.txt: the default name follows the
// layout, a name of one's own stays.
TEST_F(OutputWindowTest, TheOpenDroneMapLayoutNamesItsFileGeoTxt) {
    const auto choose = [&](int layout) {
        window().CBDataFormat->setCurrentIndex(layout);
        window().CBDataFormatChange();
        return window().EOutputName->text();
    };
    EXPECT_EQ(choose(OpenDroneMap), "geo.txt");
    driver.CreatePhotolog();
    EXPECT_TRUE(QFile::exists(flight.photoFolder + QStringLiteral("geo.txt")));
    EXPECT_FALSE(QFile::exists(PhotologPath()));
    EXPECT_EQ(choose(Pix4D), "photolog.txt");
    window().EOutputName->setText(QStringLiteral("flight7.txt"));
    EXPECT_EQ(choose(OpenDroneMap), "flight7.txt");
    EXPECT_EQ(choose(Agisoft), "flight7.txt");
}

// Ticked, the box writes a copy of each paired photo into "geotagged" in the
// photo folder; a folder chosen with the button takes its place, and one that
// cannot be made is reported after the photo log was written.
TEST_F(OutputWindowTest, GeotagBoxWritesCopiesIntoTheDefaultOrTheChosenFolder) {
    window().JvPageControl1->SetActivePage(window().TabCreateOutput);
    const QString defaultFolder = flight.photoFolder + QStringLiteral("geotagged");
    EXPECT_EQ(window().EGeotagFolder->placeholderText(), QDir::toNativeSeparators(defaultFolder));
    QTest::mouseClick(window().CBGeotag, Qt::LeftButton);
    ASSERT_TRUE(window().CBGeotag->isChecked());
    driver.CreatePhotolog();
    EXPECT_TRUE(driver.Messages().empty());
    EXPECT_EQ(QDir(defaultFolder).entryList(QDir::Files).size(), 29);
    EXPECT_TRUE(driver.MemoLines().contains(QStringLiteral("Geotagged copies written: 29")));

    const QString blocked = WriteFile(dir, QStringLiteral("a-file"), "x") + QStringLiteral("/sub");
    driver.AnswerNextDialog(blocked);
    QTest::mouseClick(window().BGeotagFolder, Qt::LeftButton);
    EXPECT_EQ(window().EGeotagFolder->text(), QDir::toNativeSeparators(blocked));
    QFile::remove(PhotologPath());
    driver.CreatePhotolog();
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_TRUE(driver.Messages()[0].text.contains(QStringLiteral("Cannot create the folder: ") +
                                                   QDir::toNativeSeparators(blocked)));
    EXPECT_TRUE(QFile::exists(PhotologPath()));
}

} // namespace

namespace {

// The camera missed the first trigger and its photos hold their positions; the
// first photo is chosen with the counter of the first event.
class StartCheckWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SampleFlightPlan plan;
        plan.missedTrigger = 1;
        plan.cameraGps = true;
        plan.pattern = FlightPattern::LawnMower;
        flight = WriteSampleFlight(dir.path(), plan);
        driver.Show();
        driver.ReadLog(flight.logPath);
        driver.ChoosePhoto(flight.photoPaths[0]);
        window().EFirstPosition->setValue(1);
    }
    TFMain& window() { return driver.Window(); }
    // The event (from 1) whose latitude the photo log gives the first photo.
    int FirstPhotoEvent() const {
        const QStringList row = QString::fromStdString(ReadFile(PhotologPathOf(flight.photoFolder)))
                                    .split(QStringLiteral("\r\n"))
                                    .filter(QStringLiteral("IMG_0001.JPG"))
                                    .value(0)
                                    .split(QLatin1Char('\t'));
        const std::vector<TriggerPosition> events = LawnMowerPositions(30, 8);
        for (size_t i = 0; i < events.size(); ++i)
            if (std::abs(row.value(2).toDouble() - events[i].latitude) < 1e-7)
                return int(i) + 1;
        return 0;
    }

    QTemporaryDir dir;
    SampleFlight flight;
    WindowDriver driver;
};

TEST_F(StartCheckWindowTest, UsingTheCounterOfferedRunsAgainWithIt) {
    driver.AnswerNextChoice(0);
    driver.CreatePhotolog();
    ASSERT_EQ(driver.Choices().size(), 1u);
    const ChoiceBoxRequest& asked = driver.Choices().front();
    EXPECT_TRUE(asked.text.startsWith(
        "The photos fit counter 2 better than the start counter 1 (photo positions: median "))
        << asked.text.toStdString();
    EXPECT_EQ(asked.buttons, (QStringList{"Use counter 2", "Keep"}));
    // The second run, with the counter taken, is confirmed and asks nothing.
    EXPECT_EQ(window().EFirstPosition->value(), 2);
    EXPECT_EQ(driver.MemoLines().filter("Start counter check: confirmed (photo positions").size(),
              1);
    EXPECT_EQ(FirstPhotoEvent(), 2);
    EXPECT_TRUE(driver.Messages().empty());
    // The page's preview shows the second event's values at once.
    const TriggerTable& table = *window().Table();
    const QString latitude = table.Cell(table.FindColumn(QStringLiteral("Latitude")), 2);
    EXPECT_TRUE(window().LPreview1->text().contains(latitude))
        << window().LPreview1->text().toStdString();
    EXPECT_FALSE(window().LPreview1->text().contains(table.Cell(table.FindColumn("Latitude"), 1)));
    // The picture shows the check's candidates.
    window().BCheckMatching->click();
    auto* picture = window().findChild<TMatchingWindow*>("MatchingWindow");
    ASSERT_NE(picture, nullptr);
    const auto& check = picture->View()->Plot().StartCounterCheck();
    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(check->Named().counter, 2);
    EXPECT_EQ(check->verdict, StartCheck::Verdict::Confirmed);
}

TEST_F(StartCheckWindowTest, KeepingTheCounterLeavesThePhotologAsWritten) {
    driver.AnswerNextChoice(1);
    driver.CreatePhotolog();
    ASSERT_EQ(driver.Choices().size(), 1u);
    EXPECT_EQ(window().EFirstPosition->value(), 1);
    EXPECT_EQ(
        driver.MemoLines().filter("Start counter check: the photos fit counter 2 better (").size(),
        1);
    EXPECT_EQ(FirstPhotoEvent(), 1);
    // Closing the box keeps the counter too.
    driver.CreatePhotolog();
    EXPECT_EQ(driver.Choices().size(), 2u);
    EXPECT_EQ(window().EFirstPosition->value(), 1);
}

} // namespace
