#include "OutputRun.h"
#include "ExifDll.h"
#include "ExifPluginStateGuard.h"
#include "PhotoFiles.h"
#include "PhotoFolderReading.h"
#include "Platform.h"
#include "RunFixture.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// The plugin built beside the tests, loaded once for the process.
PhotoTimeSource ExifPluginSource() {
    LoadExifLibrary(QCoreApplication::applicationDirPath(),
                    [](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    return CurrentPhotoTimeSource();
}

QString Identity(const QString& text) {
    return text;
}

// The photo log's expected lines: the two header lines, then the paired photos
// with the Time, Longitude and Latitude cells of their events.
// The paired photos' lines come in name order.
QStringList ExpectedPhotolog(const FlightFixture& f, const std::vector<int>& skippedPhotos = {}) {
    QStringList rows;
    for (qsizetype i = 0; i < f.flight.photoPaths.size(); ++i) {
        const int event = f.flight.photoEvents[size_t(i)];
        if (event == 0 || std::count(skippedPhotos.begin(), skippedPhotos.end(), i))
            continue;
        rows << QFileInfo(f.flight.photoPaths[i]).fileName() + "\t" + f.table.Cell(1, event) +
                    "\t" + f.table.Cell(2, event) + "\t" + f.table.Cell(3, event);
    }
    rows.sort();
    return QStringList{"# QZ Photolog (Agisoft format)", "# Filename\tTime\tLongitude\tLatitude"} +
           rows;
}

std::string Bytes(const QStringList& lines) {
    std::string bytes;
    for (const QString& line : lines)
        bytes += line.toStdString() + "\r\n";
    return bytes;
}

// The message of the error the run ends in; empty when it ends without one.
std::string ErrorOf(OutputRun&& run) {
    try {
        run.Execute();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

// A clean flight of the given number of events, one photo each.
SampleFlightPlan FlightOf(int events) {
    SampleFlightPlan plan;
    plan.events = events;
    return plan;
}

// 30 photos: 29 for 30 events (the 12th trigger got no photo) and one extra after
// the 20th, the camera clock 59 min 53 s behind the log's.
SampleFlightPlan MissedAndExtraFlight() {
    SampleFlightPlan plan;
    plan.cameraClockOffsetMs = -(59 * 60 + 53) * 1000;
    plan.missedTrigger = 12;
    plan.extraPhotoAfter = 20;
    return plan;
}

TEST(OutputRun, PairsTheRealPhotosSkipsTheExtraOneAndWritesThePhotolog) {
    FlightFixture f(MissedAndExtraFlight());
    ASSERT_EQ(f.flight.photoPaths.size(), 30);
    RecordingView view;
    view.memo << "previous run";
    const OutputRunResult result =
        OutputRun(f.table, f.SettingsFrom(0), view, Identity, ExifPluginSource()).Execute();

    QStringList expected{"Using Path: " + QDir::toNativeSeparators(f.flight.photoFolder),
                         "Using EXIF time", "Time Difference: 00:59:53", "30 files found.\n",
                         "Gathering data. Please wait... (Press ESC to abort)"};
    for (qsizetype i = 0; i < 30; ++i) {
        const int event = f.flight.photoEvents[size_t(i)];
        const QString name = QFileInfo(f.flight.photoPaths[i]).fileName();
        if (event == 0) {
            // The extra photo lies 2.5 s after event 20 (10:24:08) in log time.
            expected << name + ": ? 10:24:10 File skipped:";
        } else {
            const QString logTime = f.table.Cell(1, event).mid(11, 8);
            expected << name + ": ? " + logTime + " ok.";
        }
    }
    // Sample photos are taken at their triggers' very second.
    expected << "------------------"
             << "Gap photo - trigger: median 0.00 s, largest 0.00 s"
             // Triggers 5 s apart and photos without positions fit any neighbour.
             << "Start counter check: cannot tell (no photo positions, regular triggering)"
             << "29 of 30 matching files found ."
             << "Writing output file (photolog.txt)..."
             << "Finished !";
    EXPECT_EQ(view.memo, expected);
    EXPECT_EQ(view.memo[5], "IMG_0001.JPG: ? 10:22:33 ok.");

    const QStringList photolog = ExpectedPhotolog(f);
    EXPECT_EQ(photolog[2], "IMG_0001.JPG\t2016-05-12T10:22:33\t10.0001\t50.0002");
    EXPECT_EQ(ReadFile(f.PhotologPath()), Bytes(photolog));
    EXPECT_EQ(result.pairedCount, 29);
    EXPECT_EQ(result.photoCount, 30);
    EXPECT_EQ(result.outputPath, f.PhotologPath());

    EXPECT_EQ(view.caption, QDir::toNativeSeparators(f.flight.photoFolder));
    EXPECT_EQ(view.progressPosition, 0);
    EXPECT_EQ(view.progressMaximum, 30);
    EXPECT_EQ(view.steps, 30);
    EXPECT_EQ(view.eventRuns, 3); // after photos 0, 10 and 20
    EXPECT_EQ(view.waits, 1);
    EXPECT_EQ(view.waitDepth, 0);
    EXPECT_TRUE(view.reportShown);
    EXPECT_TRUE(view.progressHidden);
}

// A run goes on with the reading of its folder begun before it: a photo that
// came after is not in it. A reading of another folder, or with other photo
// times, is passed over, and the run lists the folder itself.
TEST(OutputRun, GoesOnWithAReadingOfItsFolderBegunBeforeIt) {
    FlightFixture f(FlightOf(4));
    const FlightFixture other(FlightOf(2));
    const PhotoTimeSource exif = ExifPluginSource();
    struct Case {
        const char* what;
        QString folder;
        PhotoTimeSource source;
        const char* found;
    };
    const Case cases[] = {
        {"this folder", f.flight.photoFolder, exif, "4 files found.\n"},
        {"another folder", other.flight.photoFolder, exif, "5 files found.\n"},
        {"file times", f.flight.photoFolder, AskedFileTimeSource(), "5 files found.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString late = f.flight.photoFolder + QStringLiteral("IMG_0099.JPG");
        QFile::remove(late);
        PhotoFolderReading begun(c.folder, c.source, 1);
        ASSERT_TRUE(QFile::copy(f.flight.photoPaths[0], late));
        RecordingView view;
        const OutputRunResult result =
            OutputRun(f.table, f.SettingsFrom(0), view, Identity, exif, &begun).Execute();
        EXPECT_EQ(view.memo[3], c.found);
        EXPECT_EQ(result.pairedCount, 4);
    }
}

TEST(OutputRun, LooksUpItsOwnTextsOnly) {
    FlightFixture f(FlightOf(2));
    QFile::remove(f.flight.photoPaths[1]);
    WriteSampleJpeg(f.flight.photoPaths[1], std::nullopt);
    RecordingView view;
    OutputRun(
        f.table, f.SettingsFrom(0), view, [](const QString& text) { return "<" + text + ">"; },
        ExifPluginSource())
        .Execute();
    EXPECT_EQ(
        view.memo,
        QStringList({"<Using Path:> " + QDir::toNativeSeparators(f.flight.photoFolder),
                     "<Using EXIF time>", "<Time Difference:> 00:00:00", "2 <files found.\n>",
                     "<Gathering data. Please wait... (Press ESC to abort)>",
                     "IMG_0001.JPG: ? 10:22:33 ok.",
                     "IMG_0002.JPG: ? 00:00:00 <File skipped:> No EXIF date.", "------------------",
                     "<Gap photo - trigger: median 0.00 s, largest 0.00 s>",
                     "<Start counter check:> <cannot tell> (<no photo positions, regular "
                     "triggering>)",
                     "1 <of> 2 <matching files found .>", "<ERROR while reading EXIF information!>",
                     "<Writing output file> (photolog.txt)...", "<Finished !>"}));
    EXPECT_EQ(ReadFile(f.PhotologPath()), Bytes(ExpectedPhotolog(f, {1})));
}

TEST(OutputRun, StartRowOtherThanOneAndACameraClockAhead) {
    SampleFlightPlan plan;
    plan.events = 8;
    plan.cameraClockOffsetMs = 30'000; // camera ahead: the difference is negative
    FlightFixture f(plan);
    RecordingView view;
    const OutputRunResult result =
        OutputRun(f.table, f.SettingsFrom(4), view, Identity, ExifPluginSource()).Execute();
    EXPECT_EQ(view.memo[2], "Time Difference: 00:00:30");
    EXPECT_EQ(result.pairedCount, 8); // pairing still starts at the first event
    EXPECT_EQ(ReadFile(f.PhotologPath()), Bytes(ExpectedPhotolog(f)));
}

TEST(OutputRun, WithoutThePluginFileTimesAreUsed) {
    SampleFlightPlan plan;
    plan.events = 5;
    plan.cameraClockOffsetMs = 3'600'000;
    FlightFixture f(plan);
    RecordingView view;
    const OutputRunResult result = [&] {
        ExifPluginStateGuard withoutPlugin;
        return OutputRun(f.table, f.SettingsFrom(0), view, Identity, CurrentPhotoTimeSource())
            .Execute();
    }();
    EXPECT_EQ(view.memo[1], "Using file time (no EXIF.DLL found!)");
    EXPECT_EQ(view.memo[2], "Time Difference: 01:00:00");
    EXPECT_EQ(result.pairedCount, 5);
}

TEST(OutputRun, FileTimesAskedForAreUsedWhileThePluginIsInUseAndTheReportSaysWhy) {
    SampleFlightPlan plan;
    plan.events = 5;
    FlightFixture f(plan);
    const PhotoTimeSource exif = ExifPluginSource();
    ASSERT_EQ(exif.origin, PhotoTimeOrigin::ExifPlugin);
    // The file times say the camera clock ran an hour ahead, the EXIF times not.
    for (const QString& photo : f.flight.photoPaths)
        SetModificationTime(photo, QFileInfo(photo).lastModified().addSecs(3600));
    RecordingView view;
    const OutputRunResult result =
        OutputRun(f.table, f.SettingsFrom(0), view, Identity, AskedFileTimeSource()).Execute();
    EXPECT_EQ(view.memo[1], "Using file time (--file-time)");
    EXPECT_EQ(view.memo[2], "Time Difference: 01:00:00");
    EXPECT_EQ(result.pairedCount, 5);
}

TEST(OutputRun, ABackslashOutsideWindowsIsPartOfThePhotoName) {
    if (kThisPlatform == Platform::Windows)
        GTEST_SKIP() << "a backslash separates folders on Windows";
    SampleFlightPlan plan;
    plan.events = 4;
    plan.photoPrefix = QStringLiteral("May\\IMG_");
    FlightFixture f(plan);
    RecordingView view;
    const OutputRunResult result =
        OutputRun(f.table, f.SettingsFrom(0), view, Identity, ExifPluginSource()).Execute();
    EXPECT_EQ(result.photoCount, 4);
    EXPECT_EQ(view.memo[5], "May\\IMG_0001.JPG: ? 10:22:33 ok.");
    const QStringList photolog = ExpectedPhotolog(f);
    EXPECT_TRUE(photolog[2].startsWith("May\\IMG_0001.JPG\t")) << photolog[2].toStdString();
    EXPECT_EQ(ReadFile(f.PhotologPath()), Bytes(photolog));
}

TEST(OutputRun, EscAfterPhotoTenWritesNothingAndKeepsTheEarlierPhotolog) {
    FlightFixture f(SampleFlightPlan{});
    QFile earlier(f.PhotologPath());
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier photolog\r\n");
    earlier.close();

    RecordingView view;
    view.stop = true; // an ESC before the start has no effect
    view.stopAtEventRun = 2;
    const OutputRunResult result =
        OutputRun(f.table, f.SettingsFrom(0), view, Identity, ExifPluginSource()).Execute();
    EXPECT_TRUE(result.stopped);
    EXPECT_TRUE(result.outputPath.isEmpty());
    EXPECT_EQ(view.steps, 11) << "photos 0 to 10 were read";
    // Pairing needs every photo's time: nothing was paired, and no photo shown.
    ASSERT_EQ(view.memo.size(), 5 + 1);
    EXPECT_EQ(view.memo.back(), "STOPPED: User canceled operation");
    EXPECT_EQ(ReadFile(f.PhotologPath()), "earlier photolog\r\n");
    EXPECT_EQ(view.waitDepth, 0);
    EXPECT_TRUE(view.progressHidden);
}

// Nothing paired: an earlier photo log is not replaced by header lines alone.
TEST(OutputRun, AFolderWithoutPhotosWritesNothingAndSaysWhy) {
    FlightFixture f(FlightOf(3));
    OutputRunSettings settings = f.SettingsFrom(0);
    for (const QString& photo : f.flight.photoPaths)
        QFile::rename(photo, photo + ".raw");
    // The selected file keeps its capture time; it is no photo by its name.
    settings.photoPath += ".raw";
    {
        QFile earlier(f.PhotologPath());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
    }
    RecordingView view;
    EXPECT_THROW(OutputRun(f.table, settings, view, Identity, ExifPluginSource()).Execute(),
                 NothingPairedError);
    ASSERT_EQ(view.memo.size(), 9);
    EXPECT_EQ(view.memo[3], "0 files found.\n");
    EXPECT_EQ(view.memo[6], "Gap photo - trigger: no photo paired");
    EXPECT_EQ(view.memo[7], "0 of 3 matching files found .");
    EXPECT_EQ(view.memo[8], "No photo paired with a trigger event: the photo log was not written.");
    EXPECT_EQ(view.steps, 0);
    EXPECT_EQ(ReadFile(f.PhotologPath()), "earlier");
}

// Every pairing would be off by the selected photo's missing time: no run, and
// the memo of the last one stays.
TEST(OutputRun, ASelectedPhotoWithoutATimeStartsNoRun) {
    FlightFixture f(FlightOf(3));
    const QString undated = f.flight.photoFolder + "undated.jpg";
    QFile undatedFile(undated);
    ASSERT_TRUE(undatedFile.open(QIODevice::WriteOnly) &&
                undatedFile.write("\xFF\xD8 no EXIF") > 0);
    undatedFile.close();
    struct Case {
        QString photo;
        PhotoTimeSource source;
        QString reason;
    };
    for (const Case& c :
         {Case{f.dir.path() + "/missing/IMG_0001.JPG", ExifPluginSource(), "Photo not found"},
          Case{undated, ExifPluginSource(), "No EXIF date."},
          Case{f.flight.photoFolder, AskedFileTimeSource(), "Not a regular file"}}) {
        OutputRunSettings settings = f.SettingsFrom(0);
        settings.photoPath = c.photo;
        RecordingView view;
        view.memo << "previous run";
        try {
            OutputRun(f.table, settings, view, Identity, c.source).Execute();
            ADD_FAILURE() << "no error for " << c.photo.toStdString();
        } catch (const RunRefusedError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), "The selected photo has no capture time: " +
                                                           QDir::toNativeSeparators(c.photo) +
                                                           " (" + c.reason + ")");
        }
        EXPECT_EQ(view.memo, QStringList{"previous run"});
        EXPECT_FALSE(QFile::exists(f.PhotologPath()));
    }
}

TEST(OutputRun, AnUnreadableStartTimeEndsTheRunBeforeTheMemoIsCleared) {
    FlightFixture f(FlightOf(3));
    f.table.SetCell(1, 2, "2016-05-12 10:22:38");
    RecordingView view;
    view.memo << "previous run";
    OutputRun run(f.table, f.SettingsFrom(1), view, Identity, ExifPluginSource());
    try {
        run.Execute();
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("row 2"), std::string::npos) << error.what();
    }
    EXPECT_EQ(view.memo, QStringList{"previous run"});
    EXPECT_TRUE(view.progressHidden);
    EXPECT_EQ(view.waits, 0);
    EXPECT_FALSE(QFile::exists(f.PhotologPath()));
}

// No photo reaches the last event, yet its time is read before any photo.
TEST(OutputRun, AnUnreadableEventTimeAfterTheLastPhotosEventEndsTheRunFirst) {
    FlightFixture f(FlightOf(6));
    f.table.SetCell(1, 6, "");
    ASSERT_TRUE(QFile::remove(f.flight.photoPaths[5]));
    RecordingView view;
    view.memo << "previous run";
    const std::string error =
        ErrorOf(OutputRun(f.table, f.SettingsFrom(0), view, Identity, ExifPluginSource()));
    EXPECT_NE(error.find("row 6"), std::string::npos) << error;
    EXPECT_EQ(view.memo, QStringList{"previous run"});
    EXPECT_EQ(view.steps, 0);
    EXPECT_EQ(view.waitDepth, 0);
    EXPECT_TRUE(view.progressHidden);
    EXPECT_FALSE(QFile::exists(f.PhotologPath()));
}

TEST(OutputRun, AStartCounterThatNamesNoEventOrNoTimeColumnIsAClearError) {
    FlightFixture f(FlightOf(2));
    OutputRunSettings settings = f.SettingsFrom(0);
    settings.startCounter = 3;
    RecordingView view;
    const std::string noEvent =
        ErrorOf(OutputRun(f.table, settings, view, Identity, ExifPluginSource()));
    EXPECT_EQ(noEvent, "No trigger event has the start counter: 3");
    EXPECT_FALSE(view.reportShown) << "the run did not start";
    f.table.SetCell(1, 0, "Clock");
    RecordingView freshView;
    const std::string noTime =
        ErrorOf(OutputRun(f.table, f.SettingsFrom(0), freshView, Identity, ExifPluginSource()));
    EXPECT_NE(noTime.find("no \"Time\" column"), std::string::npos) << noTime;
    EXPECT_FALSE(QFile::exists(f.PhotologPath()));
}

// Counters that continue from an earlier flight, a phone photo that sorts first
// and a camera counter that wraps, triggered every 5 s and every second, with a
// missed trigger and an extra photo: every real photo gets its own event.
TEST(OutputRun, ASecondFlightWithAStrayPhotoAndAWrappedCameraCounter) {
    for (const int seconds : {5, 1}) {
        SCOPED_TRACE(seconds);
        SampleFlightPlan plan;
        plan.events = 20;
        plan.secondsBetweenEvents = seconds;
        plan.firstCounter = 245;
        plan.firstPhotoNumber = 9991;
        plan.cameraCounterWraps = true;
        plan.strayPhotoNear = 12;
        plan.missedTrigger = 11;
        plan.extraPhotoAfter = 15;
        FlightFixture f(plan);
        ASSERT_TRUE(f.flight.photoPaths.contains(f.flight.photoFolder + "IMG_0001.JPG"));
        OutputRunSettings settings = f.SettingsFrom(2);
        settings.startCounter = 247;
        RecordingView view;
        const OutputRunResult result =
            OutputRun(f.table, settings, view, Identity, ExifPluginSource()).Execute();
        EXPECT_EQ(result.pairedCount, 19);
        EXPECT_TRUE(view.memo[5].startsWith("DSC_0001.JPG: ? ")) << view.memo[5].toStdString();
        EXPECT_TRUE(view.memo[5].endsWith(" File skipped:"));
        EXPECT_EQ(ReadFile(f.PhotologPath()), Bytes(ExpectedPhotolog(f)));
    }
}

#ifdef Q_OS_UNIX
// A write that fails half-way (here: the file size limit) leaves the earlier
// photo log as it was.
TEST(OutputRun, AFailedWriteKeepsTheEarlierPhotolog) {
    FlightFixture f(SampleFlightPlan{});
    const std::string earlier = "earlier photolog\r\n";
    QFile file(f.PhotologPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(earlier.c_str());
    file.close();

    // The limit and the signal's handling hold for the whole process: they are
    // put back however the test ends.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    const auto restoreSignal = qScopeGuard([savedSignal] { std::signal(SIGXFSZ, savedSignal); });
    const auto restoreLimit = qScopeGuard([saved] { setrlimit(RLIMIT_FSIZE, &saved); });
    rlimit small = saved;
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    RecordingView view;
    bool failed = false;
    try {
        OutputRun(f.table, f.SettingsFrom(0), view, Identity, ExifPluginSource()).Execute();
    } catch (const PhotologWriteError& error) {
        failed = true;
        EXPECT_NE(std::string(error.what()).find("photolog.txt"), std::string::npos);
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadFile(f.PhotologPath()), earlier);
    EXPECT_EQ(QDir(f.flight.photoFolder).entryList(QDir::Files).filter("photolog").size(), 1)
        << "a temporary file was left behind";
}
#endif

} // namespace

namespace {

// A survey of 40 events, counters from 101, the first photo selected with the
// counter given; the run's report line of the start counter check.
struct CheckedRun {
    OutputRunResult result;
    QString line;
    QString photologFirstRow;
};

CheckedRun RunNamingCounter(SampleFlightPlan plan, int counter) {
    plan.events = 40;
    plan.firstCounter = 101;
    plan.pattern = FlightPattern::LawnMower;
    FlightFixture f(plan);
    OutputRunSettings settings = f.SettingsFrom(0);
    settings.startCounter = counter;
    RecordingView view;
    CheckedRun run;
    run.result = OutputRun(f.table, settings, view, Identity, ExifPluginSource()).Execute();
    // The line right after the gap line.
    for (qsizetype i = 1; i < view.memo.size(); ++i)
        if (view.memo[i - 1].startsWith(QStringLiteral("Gap photo")))
            run.line = view.memo[i];
    run.photologFirstRow =
        QString::fromUtf8(ReadFile(f.PhotologPath())).split(QStringLiteral("\r\n")).value(2);
    return run;
}

} // namespace

// The photos' own positions and the pauses in the turns each tell which counter
// the selected photo was taken at; the photo log keeps the counter given.
TEST(OutputRun, StartCounterCheckNamesTheCounterThePhotosFit) {
    SampleFlightPlan gps;
    gps.cameraGps = true;
    SampleFlightPlan turns;
    turns.turnPauseSeconds = 12;
    SampleFlightPlan missed = gps;
    missed.missedTrigger = 1;
    struct Row {
        const char* what;
        SampleFlightPlan plan;
        int named;
        QString line;
    };
    const Row rows[] = {
        {"photo positions, right", gps, 101,
         "Start counter check: confirmed (photo positions: median "},
        {"photo positions, one low", gps, 102,
         "Start counter check: the photos fit counter 101 better (photo positions: median "},
        {"first trigger missed", missed, 101,
         "Start counter check: the photos fit counter 102 better (photo positions: median "},
        {"turn pauses, right", turns, 101, "Start counter check: confirmed (timing: "},
        {"turn pauses, two high", turns, 103,
         "Start counter check: the photos fit counter 101 better (timing: "},
    };
    for (const Row& row : rows) {
        const CheckedRun run = RunNamingCounter(row.plan, row.named);
        EXPECT_TRUE(run.line.startsWith(row.line)) << row.what << ": " << run.line.toStdString();
        ASSERT_TRUE(run.result.startCheck) << row.what;
        EXPECT_EQ(run.result.startCheck->Named().counter, row.named) << row.what;
        // Written as asked: the first photo at the named counter's event.
        const int namedRow = row.named - 101;
        EXPECT_TRUE(
            run.photologFirstRow.startsWith(QStringLiteral("IMG_0001.JPG\t2016-05-12T10:22:")))
            << row.what;
        EXPECT_EQ(run.result.matching.eventOfPhoto.front(), namedRow) << row.what;
    }
}
