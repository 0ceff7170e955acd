/*
 * Runs a copy of the command-line program as a separate process and checks its exit code, its two
 * output streams and the files it leaves beside the photos. The fixture writes an artificial
 * flight, a log with matching photos, into a temporary folder; the tests then vary the arguments,
 * the log or the flight. The exit codes checked are 0 for a written photo log, 1 for bad input or
 * a failed step, 2 for a usage error and 130 after an interrupt. The last group makes the same
 * choices in the real window through WindowDriver and demands the same bytes from both programs.
 */
#include "WindowDriver.h"

#include "CliCopy.h"
#include "Components.h"
#include "OutputOptions.h"
#include "Platform.h"
#include "SampleFlight.h"
#include "TestSupport.h"
#include "TriggerTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <signal.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

// A lawn-mower survey: camera clock 3 min 17 s ahead, trigger 11 without a photo
// and an extra photo after trigger 23 (IMG_0023.JPG).
SampleFlightPlan SurveyPlan(int events = 32) {
    // One photo less and one more keep the totals equal: 32 events and 32 photos, 31 of them
    // paired. The numbers shift, though: trigger 12 took IMG_0011, trigger 23 took IMG_0022, and
    // the extra photo became IMG_0023.
    SampleFlightPlan plan;
    plan.events = events;
    plan.cameraClockOffsetMs = 197000;
    plan.missedTrigger = 11;
    plan.extraPhotoAfter = 23;
    plan.pattern = FlightPattern::LawnMower;
    return plan;
}

// Every test runs its own copy of the program, with the German translation as
// it ships beside it.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fatal checks: without a complete copy of the program every later failure would be
        // misleading.
        ASSERT_TRUE(cli.Problem().isEmpty()) << cli.Problem().toStdString();
        ASSERT_TRUE(cli.AddShippedGerman());
        flight = WriteSampleFlight(dir.path(), SurveyPlan());
    }

    // Runs the program in English unless the arguments choose a language.
    CliOutcome RunCli(const QStringList& arguments) const {
        const CliOutcome outcome = cli.Run(InEnglish(arguments));
        // Not fatal, as gtest's ASSERT macros need a function returning void. A test therefore
        // still receives the outcome of a run that did not finish.
        EXPECT_TRUE(outcome.finished) << "quindle-cli did not finish";
        return outcome;
    }

    QString Photo(int index) const { return flight.photoPaths[index]; }
    QString PhotologPath() const { return PhotologPathOf(flight.photoFolder); }
    // The smallest valid call, with the first photo at the default start counter; further options
    // are appended, so they can add to it but not replace the log or the photo.
    QStringList Args(const QStringList& more = {}) const {
        return QStringList{QStringLiteral("--log"), flight.logPath, QStringLiteral("--photo"),
                           Photo(0)} +
               more;
    }
    QString WriteLogFile(const std::string& text) const {
        return WriteFile(dir, QStringLiteral("other.txt"), text);
    }
    // A fault after the photo log: exit 1, the message, and the photo log written.
    void ExpectFaultAfterThePhotolog(const CliOutcome& outcome, const QString& message) const {
        // Steps after the photo log may fail without taking it back. The caller removes any
        // earlier photo log first, or the last check here would prove nothing.
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.err.contains(message)) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains("The photo log was written."));
        EXPECT_TRUE(QFile::exists(PhotologPath()));
    }
    // A log the program refuses with a message in its language.
    QString MalformedLog() const { return WriteLogFile("this is no trigger log\r\n1;2;3\r\n"); }

    CliCopy cli;
    QTemporaryDir dir;
    SampleFlight flight;
};

TEST_F(CliTest, WithoutArgumentsPrintsTheUsageAndExitsTwo) {
    // Called directly and not through RunCli, which would add the language arguments and so no
    // longer test an empty command line.
    const CliOutcome outcome = cli.Run({});
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_TRUE(outcome.err.startsWith("Usage: quindle-cli --log LOG --photo PHOTO"));
    EXPECT_TRUE(outcome.out.isEmpty());
}

TEST_F(CliTest, UsageErrorsExitTwoAndWriteNothing) {
    // Covers a missing photo, an unknown option, a stray word, values outside the allowed set, a
    // start counter that is not a whole number, options that do not go together, empty or absent
    // values and an option given twice. "Time,TIME" counts as a duplicate because column names are
    // compared without regard to letter case.
    const QStringList cases[] = {
        {QStringLiteral("--log"), flight.logPath},
        Args({QStringLiteral("--bogus")}),
        Args({QStringLiteral("stray")}),
        Args({QStringLiteral("--format"), QStringLiteral("excel")}),
        Args({QStringLiteral("--separator"), QStringLiteral("pipe")}),
        Args({QStringLiteral("--start"), QStringLiteral("3.7")}),
        Args({QStringLiteral("--start"), QStringLiteral("first")}),
        Args({QStringLiteral("--format"), QStringLiteral("user")}),
        Args({QStringLiteral("--format"), QStringLiteral("pix4d"), QStringLiteral("--columns"),
              QStringLiteral("Time")}),
        Args({QStringLiteral("--columns"), QStringLiteral("Time,,Latitude")}),
        Args({QStringLiteral("--columns"), QStringLiteral("Time,TIME")}),
        Args({QStringLiteral("--output"), QString()}),
        Args({QStringLiteral("--plot")}),
        Args({QStringLiteral("--plot"), QString()}),
        Args({QStringLiteral("--geotag"), QString()}),
        Args({QStringLiteral("--format"), QStringLiteral("pix4d"), QStringLiteral("--format"),
              QStringLiteral("agisoft")}),
    };
    for (const QStringList& arguments : cases) {
        const CliOutcome outcome = RunCli(arguments);
        EXPECT_EQ(outcome.exitCode, 2) << arguments.join(' ').toStdString();
        // Contained, not at the start: what was wrong may be said before the usage text.
        EXPECT_TRUE(outcome.err.contains("Usage: quindle-cli")) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.out.isEmpty());
        EXPECT_FALSE(QFile::exists(PhotologPath()));
    }
}

TEST_F(CliTest, BadInputShowsTheMessageExitsOneAndWritesNothing) {
    struct Case {
        QStringList arguments;
        QString message;
    };
    const QString malformed = MalformedLog();
    // Neither position column is present, so the fixed layouts have nothing to take longitude and
    // latitude from. The log is used twice below, with the default layout and with pix4d, and must
    // give the same warning.
    const QString noPresetNames =
        WriteFile(dir, QStringLiteral("plain.txt"),
                  "#Counter;Time;Height\r\n1;2016-05-12T10:22:33;5\r\n2;2016-05-12T10:22:38;6\r\n");
    std::string log = ReadFile(flight.logPath);
    // The search finds the line end before counter 5, and adding 2 steps over it to the digit
    // itself. The erase then takes everything up to and including that line's own end, so the
    // counters run 4, 6 with no blank line between.
    const size_t line5 = log.find("\r\n5;") + 2;
    log.erase(line5, log.find("\r\n", line5) + 2 - line5);
    const QString withoutCounter5 = WriteFile(dir, QStringLiteral("gap.txt"), log);
    // The gap and the value 33 are told apart: 33 lies outside 1..32, while 5 lies inside the
    // range but belongs to no event, so each has its own message. The second entry also gives the
    // language in capitals.
    const Case cases[] = {
        {{QStringLiteral("--log"), malformed, QStringLiteral("--photo"), Photo(0)},
         QStringLiteral("Unexpected fileformat!")},
        {{QStringLiteral("--log"), malformed, QStringLiteral("--photo"), Photo(0),
          QStringLiteral("--lang"), QStringLiteral("DE")},
         QStringLiteral("Unerwartetes Dateiformat!")},
        {{QStringLiteral("--log"), noPresetNames, QStringLiteral("--photo"), Photo(0)},
         QStringLiteral("WARNING: Could not parse header information!")},
        {{QStringLiteral("--log"), noPresetNames, QStringLiteral("--photo"), Photo(0),
          QStringLiteral("--format"), QStringLiteral("pix4d")},
         QStringLiteral("WARNING: Could not parse header information!")},
        {Args({QStringLiteral("--columns"), QStringLiteral("Time,Altitude")}),
         QStringLiteral("Unknown column: Altitude")},
        {Args({QStringLiteral("--start"), QStringLiteral("33")}),
         QStringLiteral("Start counter outside the log: 33 (1..32)")},
        {{QStringLiteral("--log"), withoutCounter5, QStringLiteral("--photo"), Photo(0),
          QStringLiteral("--start"), QStringLiteral("5")},
         QStringLiteral("No trigger event has the start counter: 5")},
        {{QStringLiteral("--log"), flight.logPath, QStringLiteral("--photo"),
          flight.photoFolder + QStringLiteral("missing.jpg")},
         QStringLiteral("Photo not found:")},
        {{QStringLiteral("--log"), dir.filePath(QStringLiteral("nowhere.txt")),
          QStringLiteral("--photo"), Photo(0)},
         QStringLiteral("nowhere.txt")},
    };
    for (const Case& c : cases) {
        const CliOutcome outcome = RunCli(c.arguments);
        EXPECT_EQ(outcome.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(outcome.err.contains(c.message)) << outcome.err.toStdString();
        // Bad input is not a mistake in the call, so the usage text must not bury the message.
        EXPECT_FALSE(outcome.err.contains("Usage:"));
        EXPECT_FALSE(QFile::exists(PhotologPath()));
    }
}

TEST_F(CliTest, AnUnreadableTimeLeavesTheEarlierPhotologAsItWas) {
    std::string log = ReadFile(flight.logPath);
    const std::string good = "2016-05-12T10:23:13"; // the 9th event
    // Fatal, since the replacement below would otherwise start at npos and throw.
    ASSERT_NE(log.find(good), std::string::npos);
    // The digit 0 of the hour becomes the letter O. The eight events before it are still readable,
    // so the fault comes up only part of the way through the log.
    log.replace(log.find(good), good.size(), "2016-05-12T1O:23:13");
    const QString badLog = WriteLogFile(log);
    // Stands for the result of an earlier run in the place where this run would write.
    WriteFile(dir, QStringLiteral("photos/photolog.txt"), "earlier\r\n");

    const CliOutcome outcome = RunCli({QStringLiteral("--log"), badLog, QStringLiteral("--photo"),
                                       Photo(0), QStringLiteral("--quiet")});
    // The message has to quote the unreadable text, so that the user can find it in the log.
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains("1O:23:13")) << outcome.err.toStdString();
    EXPECT_EQ(ReadFile(PhotologPath()), "earlier\r\n");
}

TEST_F(CliTest, PairsEveryRealPhotoAndReportsLikeTheMemo) {
    const CliOutcome outcome = RunCli(Args());
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.isEmpty()) << "no progress bar when standard error is no terminal";
    const QStringList memo = outcome.out.split('\n');
    EXPECT_EQ(memo[0], "Using Path: " + QDir::toNativeSeparators(flight.photoFolder));
    // The memo names its source of time before the difference, because the difference depends on
    // it: 197000 ms is 00:03:17.
    EXPECT_EQ(memo[1], "Using EXIF time");
    EXPECT_EQ(memo[2], "Time Difference: 00:03:17");
    EXPECT_EQ(memo[3], "32 files found.");
    EXPECT_EQ(memo[4], "");
    // Events come every 5 s from 10:22:33, so trigger 23 fired at 10:24:23. The extra photo
    // followed 2 s later and has no event of its own. IMG_0011 below belongs to trigger 12, at
    // 10:22:33 plus 55 s.
    EXPECT_TRUE(memo.contains("IMG_0023.JPG: ? 10:24:25 File skipped:"));
    EXPECT_TRUE(memo.contains("IMG_0011.JPG: ? 10:23:28 ok."));
    EXPECT_TRUE(outcome.out.endsWith("31 of 32 matching files found .\n"
                                     "Writing output file (photolog.txt)...\n"
                                     "Finished !\n"));

    const QStringList lines = QString::fromStdString(ReadFile(PhotologPath())).split("\r\n");
    // Two header lines, 31 photos, and the empty string that split leaves after the last line end.
    ASSERT_EQ(lines.size(), 2 + 31 + 1);
    EXPECT_EQ(lines[0], "# QZ Photolog (Agisoft format)");
    for (qsizetype i = 0; i < flight.photoPaths.size(); ++i) {
        const QString name = QFileInfo(Photo(static_cast<int>(i))).fileName();
        const bool written = std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            // The tab makes it a match of the whole file name, not of a beginning.
            return line.startsWith(name + '\t');
        });
        // An event of 0 marks a photo taken without a trigger. Written and paired must agree for
        // each photo, which catches both a missing line and one too many.
        EXPECT_EQ(written, flight.photoEvents[static_cast<size_t>(i)] != 0) << name.toStdString();
    }
}

TEST_F(CliTest, QuietFileTimeAndLanguageChangeOnlyTheReport) {
    ASSERT_EQ(RunCli(Args()).exitCode, 0);
    // Reference for the rest of the test: the options below may alter the report, but these bytes
    // must come out again. The file is removed so that the next run has to write it itself.
    const std::string withExif = ReadFile(PhotologPath());
    QFile::remove(PhotologPath());

    const CliOutcome quiet = RunCli(Args({QStringLiteral("--quiet")}));
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_TRUE(quiet.out.isEmpty());
    EXPECT_EQ(ReadFile(PhotologPath()), withExif);

    const CliOutcome fileTime = RunCli(Args({QStringLiteral("--file-time")}));
    EXPECT_EQ(fileTime.exitCode, 0);
    // value() gives an empty string when the line is missing, where the index operator would run
    // past the end of the list.
    EXPECT_EQ(fileTime.out.split('\n').value(1), "Using file time (--file-time)");
    // The photo files' own times must lead to the same pairs as the times stored inside the
    // photos.
    EXPECT_EQ(ReadFile(PhotologPath()), withExif);

    // Written under another name, so the comparison reads what this run made and not the file of
    // the run before.
    const CliOutcome german = RunCli(Args({QStringLiteral("--lang"), QStringLiteral("de"),
                                           QStringLiteral("--output"), QStringLiteral("de.txt")}));
    EXPECT_EQ(german.exitCode, 0);
    EXPECT_TRUE(german.out.startsWith("Verwende Pfad: ")) << german.out.toStdString();
    EXPECT_TRUE(german.out.endsWith("Fertig !\n"));
    EXPECT_TRUE(german.out.contains("\n31 von 32 passende Dateien gefunden .\n"))
        << german.out.toStdString();
    EXPECT_EQ(ReadFile(flight.photoFolder + QStringLiteral("de.txt")), withExif);
}

TEST_F(CliTest, PlotDrawsTheMatchingAndAPictureThatCannotBeWrittenIsBadInput) {
    const QString picture = dir.filePath(QStringLiteral("matching.png"));
    const CliOutcome drawn =
        RunCli(Args({QStringLiteral("--quiet"), QStringLiteral("--plot"), picture}));
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err.toStdString();
    EXPECT_EQ(QImage(picture).size(), QSize(1600, 1000));

    // Removed so that its presence after the failed picture shows that the second run wrote it.
    QFile::remove(PhotologPath());
    // The parent folder does not exist, which makes the picture impossible to write while
    // everything before it can succeed.
    const QString nowhere = dir.filePath(QStringLiteral("missing/matching.png"));
    const CliOutcome failed = RunCli(Args({QStringLiteral("--plot"), nowhere}));
    ExpectFaultAfterThePhotolog(failed, "Cannot write the picture: " + nowhere);
    // The gap line comes before the summary.
    EXPECT_TRUE(failed.out.contains(
        "------------------\n"
        "Gap photo - trigger: median 0.00 s, largest 0.00 s\n"
        "Start counter check: cannot tell (no photo positions, regular triggering)\n"
        "31 of 32 matching files found .\n"))
        << failed.out.toStdString();
}

// The camera missed the first trigger and its photos hold their positions: the
// counter of the first event is named for the first photo, the check names the
// second. The photo log is written as asked, the advice goes to standard error,
// and the run still succeeds.
TEST_F(CliTest, StartCounterCheckAdvisesTheCounterThePhotosFitAndKeepsTheOneGiven) {
    SampleFlightPlan plan = SurveyPlan();
    // Without the first trigger, photo 1 belongs to event 2. Started at counter 1, each photo is
    // held against the event before its own, and since the spacing is even the gaps still read
    // 0.00 s. Only the photo positions can reveal the shift.
    plan.missedTrigger = 1;
    plan.cameraGps = true;
    const QTemporaryDir other;
    const SampleFlight missed = WriteSampleFlight(other.path(), plan);
    const QStringList args{QStringLiteral("--log"),   missed.logPath,
                           QStringLiteral("--photo"), missed.photoPaths.first(),
                           QStringLiteral("--start"), QStringLiteral("1")};
    const CliOutcome outcome = RunCli(args);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.out.contains(
        "Gap photo - trigger: median 0.00 s, largest 0.00 s\n"
        "Start counter check: the photos fit counter 2 better (photo positions: median "))
        << outcome.out.toStdString();
    // The advice must also reach standard error, since it would otherwise be lost among the memo
    // lines on standard output.
    EXPECT_TRUE(outcome.err.startsWith("The photos fit counter 2 better than the start counter 1 "
                                       "(photo positions: median "))
        << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.contains("run again with --start 2 to use 2."));
    // IMG_0001.JPG at the first event's position (the survey's corner), as asked.
    const QString photolog = QString::fromUtf8(ReadFile(PhotologPathOf(missed.photoFolder)));
    // The position of event 1, not of event 2 where the photo was really taken: the advice does
    // not change what is written.
    EXPECT_TRUE(photolog.contains(QStringLiteral("IMG_0001.JPG\t9.173521\t47.677934\t")))
        << photolog.toStdString();

    // Taken, the advice leaves nothing more to say.
    const CliOutcome taken = RunCli(args.mid(0, 5) + QStringList{QStringLiteral("2")});
    ASSERT_EQ(taken.exitCode, 0);
    EXPECT_TRUE(taken.out.contains("Start counter check: confirmed (photo positions: median "));
    EXPECT_TRUE(taken.err.isEmpty()) << taken.err.toStdString();

    const CliOutcome german =
        RunCli(args + QStringList{QStringLiteral("--lang"), QStringLiteral("de")});
    EXPECT_TRUE(
        german.out.contains("Prüfung des Startzählers: die Fotos passen besser zu Zähler 2 ("))
        << german.out.toStdString();
    EXPECT_TRUE(
        german.err.startsWith("Die Fotos passen besser zu Zähler 2 als zum Startzähler 1 ("))
        << german.err.toStdString();
}

// A photo chosen four photos too late is named; a counter that pairs fewer than
// half of the photos is doubted; a run that pairs none writes nothing.
TEST_F(CliTest, AWrongPhotoOrCounterIsToldAndARunThatPairsNothingWritesNothing) {
    SampleFlightPlan plan = SurveyPlan();
    plan.cameraGps = true;
    const QTemporaryDir other;
    const SampleFlight gps = WriteSampleFlight(other.path(), plan);
    // Index 4 is the fifth photo, taken at trigger 5 but declared to be the one at counter 1. The
    // check has to name 5, which is four events further on.
    const CliOutcome late =
        RunCli({QStringLiteral("--log"), gps.logPath, QStringLiteral("--photo"), gps.photoPaths[4],
                QStringLiteral("--start"), QStringLiteral("1")});
    ASSERT_EQ(late.exitCode, 0) << late.err.toStdString();
    EXPECT_TRUE(late.out.contains("Start counter check: the photos fit counter 5 better ("))
        << late.out.toStdString();

    // The first photo is set against event 31 and the second against event 32; the other 30 fall
    // behind the end of the log. Two pairs of 32 are fewer than half, which raises the doubt.
    const CliOutcome few = RunCli(Args({QStringLiteral("--start"), QStringLiteral("31")}));
    ASSERT_EQ(few.exitCode, 0) << few.err.toStdString();
    const QString doubt = QStringLiteral("Only 2 of 32 photos paired with a trigger event: is the "
                                         "selected photo the one taken at counter 31?");
    // The closing bracket ends the line of the start counter check, so this fixes the order:
    // check, doubt, summary.
    EXPECT_TRUE(few.out.contains(QStringLiteral(")\n") + doubt + QStringLiteral("\n2 of 32 ")))
        << few.out.toStdString();
    EXPECT_TRUE(few.err.contains(doubt)) << few.err.toStdString();
    // A doubtful result is still written; only a run without any pair holds the photo log back.
    EXPECT_TRUE(QFile::exists(PhotologPath()));

    // No JPEG beside the file chosen: nothing pairs, the earlier photo log stays.
    const QTemporaryDir lonely;
    const QString earlier = WriteFile(lonely, QStringLiteral("photolog.txt"), "earlier");
    // The content is no real picture and holds no recorded time, so the run needs --file-time to
    // get as far as the pairing.
    const QString shot = WriteFile(lonely, QStringLiteral("shot.png"), "png");
    const CliOutcome none =
        RunCli({QStringLiteral("--log"), flight.logPath, QStringLiteral("--photo"), shot,
                QStringLiteral("--file-time")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(
        none.err.contains("No photo paired with a trigger event: the photo log was not written."))
        << none.err.toStdString();
    // The folder holds no JPEG, so the 32 in this line counts the events of the log, not the
    // photos.
    EXPECT_TRUE(none.out.contains("0 of 32 matching files found ."));
    EXPECT_EQ(ReadFile(earlier), "earlier");
}

TEST_F(CliTest, GeotagCopiesThePairedPhotosAndFaultsStillLeaveThePhotolog) {
    const QString target = dir.filePath(QStringLiteral("tagged"));
    for (int run = 0; run < 2; ++run) { // the second run replaces the copies
        const CliOutcome outcome = RunCli(Args({QStringLiteral("--geotag"), target}));
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.out.contains("IMG_0023.JPG: File skipped: not paired\n"
                                         "Geotagged copies written: 31\n"))
            << outcome.out.toStdString();
        // Hidden files are listed too, so a temporary copy with a leading dot would push the count
        // above 31.
        const QStringList copies = QDir(target).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(copies.size(), 31);
        EXPECT_FALSE(copies.contains(QStringLiteral("IMG_0023.JPG")));
        // The map datum written with the position: its presence shows that the copy really carries
        // GPS data and is not just a plain duplicate.
        EXPECT_NE(ReadFile(target + QStringLiteral("/IMG_0001.JPG")).find("WGS-84"),
                  std::string::npos);
    }

    // A folder that cannot be made: the photo log is written all the same.
    QFile::remove(PhotologPath());
    // The parent is a regular file, so no folder can be made below it, whatever rights the test
    // runs with.
    const QString blocked = WriteFile(dir, QStringLiteral("a-file"), "x") + QStringLiteral("/sub");
    ExpectFaultAfterThePhotolog(RunCli(Args({QStringLiteral("--geotag"), blocked})),
                                "Cannot create the folder: " + QDir::toNativeSeparators(blocked));
}

// A plain run loads neither the GUI libraries nor libexiv2: it runs without the
// full program, and hands every form of --plot and --geotag to it.
TEST_F(CliTest, OnlyPicturesAndGeotaggedCopiesNeedTheFullProgram) {
    // With this program gone, a run that tries to hand over fails visibly, while one that needs
    // nothing from it goes unnoticed. That is how the test tells the two apart.
    ASSERT_TRUE(QFile::remove(cli.Folder() + QStringLiteral("/quindle-cli-full") +
                              (kThisPlatform == Platform::Windows ? ".exe" : "")));
    const CliOutcome plain = RunCli(Args({QStringLiteral("--quiet")}));
    EXPECT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    // Cleared so that the checks in the loop see only what the handed-over runs leave.
    ASSERT_TRUE(QFile::remove(PhotologPath()));

    const QString target = dir.filePath(QStringLiteral("tagged"));
    const QString picture = dir.filePath(QStringLiteral("matching.png"));
    // One dash or two, and the value after an equals sign or as the next argument: each spelling
    // has to be recognised before the full program is started, or the plain program would run on
    // without the picture or the copies.
    for (const QStringList& more : {QStringList{QStringLiteral("--geotag"), target},
                                    {QStringLiteral("-geotag=") + target},
                                    {QStringLiteral("--plot=") + picture},
                                    {QStringLiteral("-plot"), picture}}) {
        const CliOutcome handedOver = RunCli(Args(more));
        EXPECT_EQ(handedOver.exitCode, 1) << more.join(' ').toStdString();
        EXPECT_TRUE(handedOver.err.contains("cannot start")) << handedOver.err.toStdString();
        // The handover comes before any work, so a failed start leaves no photo log.
        EXPECT_FALSE(QFile::exists(PhotologPath()));
    }
}

TEST_F(CliTest, GeotagRefusalsComeBeforeAnythingIsWritten) {
    // Height alone is enough for a user-defined layout, so the photo log itself could be written.
    // What is refused is the geotagging, which needs a longitude and a latitude.
    const QString noPositions =
        WriteFile(dir, QStringLiteral("plain.txt"),
                  "#Counter;Time;Height\r\n1;2016-05-12T10:22:33;5\r\n2;2016-05-12T10:22:38;6\r\n");
    const QString target = dir.filePath(QStringLiteral("tagged"));
    const std::pair<QStringList, QString> cases[] = {
        {{QStringLiteral("--log"), noPositions, QStringLiteral("--photo"), Photo(0),
          QStringLiteral("--format"), QStringLiteral("user"), QStringLiteral("--columns"),
          QStringLiteral("Height"), QStringLiteral("--geotag"), target},
         QStringLiteral("Cannot geotag: the log has no Longitude and Latitude columns.")},
        {Args({QStringLiteral("--geotag"), flight.photoFolder}),
         QStringLiteral("Geotagged copies need a folder other than the photo folder:")},
    };
    // The second case names the photo folder itself as the target, where the copies would replace
    // the originals.
    for (const auto& [arguments, message] : cases) {
        const CliOutcome outcome = RunCli(arguments);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.err.contains(message)) << outcome.err.toStdString();
        EXPECT_FALSE(QFile::exists(PhotologPath()));
        // Refused means that not even the target folder has been made.
        EXPECT_FALSE(QFile::exists(target));
    }
}

// OpenDroneMap's image geolocation file: the projection, then each paired photo
// with longitude, latitude and GPS altitude, space-separated.
// Under the name OpenDroneMap reads it, unless another is given.
TEST_F(CliTest, OpenDroneMapFormatWritesTheGeolocationFile) {
    const CliOutcome outcome = RunCli(Args({QStringLiteral("--format"), QStringLiteral("odm")}));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    // This layout has its own default name, geo.txt, so the usual photolog.txt must not appear.
    EXPECT_FALSE(QFile::exists(PhotologPath()));
    const QStringList lines =
        QString::fromStdString(ReadFile(flight.photoFolder + QStringLiteral("geo.txt")))
            .split("\r\n");
    // One projection line, 31 photos, and the empty string after the last line end.
    ASSERT_EQ(lines.size(), 1 + 31 + 1);
    EXPECT_EQ(lines[0], "EPSG:4326");
    EXPECT_EQ(lines[1], "IMG_0001.JPG 9.173521 47.677934 452.3");
    EXPECT_EQ(lines[2], "IMG_0002.JPG 9.173521 47.6781586 452.7");
    EXPECT_EQ(lines.last(), "");
    // Starts behind the projection line and stops before the empty last entry. Four parts per line
    // also show that no field holds a blank, which would shift the columns in a file separated by
    // spaces.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].split(' ').size(), 4) << lines[i].toStdString();

    const CliOutcome named = RunCli(Args({QStringLiteral("--format"), QStringLiteral("odm"),
                                          QStringLiteral("--output"), QStringLiteral("odm.txt")}));
    ASSERT_EQ(named.exitCode, 0) << named.err.toStdString();
    // A given name changes where the file goes, not what it holds.
    EXPECT_EQ(ReadFile(flight.photoFolder + QStringLiteral("odm.txt")),
              ReadFile(flight.photoFolder + QStringLiteral("geo.txt")));
}

// Without --lang the program speaks the language of the system's locale and
// reads that language's file beside itself; "C" and "POSIX" name no language
// and count as English.
struct SystemLocale {
    const char* name;
    const char* lang; // LANG, with no LC_* variable set; nullptr: unset
    const char* message;
    const char* where;
};

// The first line holds no semicolon, so the reader sees it as one field, and the message quotes
// the whole line as column 1.
constexpr const char* kWhere =
    "Line 1, column 1 holds \"this is no trigger log\", not a whole number.";
constexpr const char* kWhereInGerman =
    "Zeile 1, Spalte 1 enthält \"this is no trigger log\", keine ganze Zahl.";

// Found by gtest through its argument type and used to print the parameter; otherwise a failure
// would show the raw bytes of the struct.
void PrintTo(const SystemLocale& locale, std::ostream* out) {
    *out << locale.name;
}

// Inherits the fixture's SetUp, so the German file lies beside the program in all these runs, also
// where English is expected.
class CliSystemLocaleTest : public CliTest, public ::testing::WithParamInterface<SystemLocale> {};

TEST_P(CliSystemLocaleTest, ChoosesTheLanguageAndItsFileBesideTheProgram) {
    const SystemLocale& locale = GetParam();
    // Runs the copy directly, since RunCli would add a language and the system's locale would no
    // longer decide.
    const CliOutcome outcome = cli.Run(
        {QStringLiteral("--log"), MalformedLog(), QStringLiteral("--photo"), Photo(0)},
        [&locale](QProcess& process) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // The LC_ variables and LANGUAGE can take precedence over LANG, so settings of the
            // machine that runs the test would leak into the result. keys() returns a list of its
            // own, which allows removing entries while looping over it.
            for (const QString& name : environment.keys())
                if (name.startsWith(QStringLiteral("LC_")) || name == QStringLiteral("LANGUAGE"))
                    environment.remove(name);
            environment.remove(QStringLiteral("LANG"));
            // Null leaves LANG out altogether, which is not the same as setting it to an empty
            // value.
            if (locale.lang != nullptr)
                environment.insert(QStringLiteral("LANG"), QString::fromLatin1(locale.lang));
            process.setProcessEnvironment(environment);
        });
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 1);
    // The message, then where in the log the reader found the fault.
    EXPECT_EQ(outcome.err, QString::fromUtf8(locale.message) + QLatin1Char('\n') +
                               QString::fromUtf8(locale.where) + QLatin1Char('\n'));

    // No language file is created for a language without one.
    QStringList names =
        QDir(cli.Folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    // What was copied plus the one translation the fixture added. Both lists are sorted, as only
    // the names matter and not the order in which they were listed.
    QStringList expected = cli.CopiedNames() << QStringLiteral("Language_DE.dat");
    expected.sort();
    EXPECT_EQ(names, expected);
}

// The short names become part of the test names, where gtest allows letters, digits and
// underscores; hence "CUtf8" for "C.UTF-8".
INSTANTIATE_TEST_SUITE_P(
    Locales, CliSystemLocaleTest,
    ::testing::Values(SystemLocale{"C", "C", "Unexpected fileformat!", kWhere},
                      SystemLocale{"CUtf8", "C.UTF-8", "Unexpected fileformat!", kWhere},
                      SystemLocale{"Posix", "POSIX", "Unexpected fileformat!", kWhere},
                      SystemLocale{"Unset", nullptr, "Unexpected fileformat!", kWhere},
                      SystemLocale{"German", "de_DE.UTF-8", "Unerwartetes Dateiformat!",
                                   kWhereInGerman}),
    [](const ::testing::TestParamInfo<SystemLocale>& info) {
        return std::string(info.param.name);
    });

#if defined(_WIN32)
// Windows delivers Ctrl-C through a console, to the processes on it, and wine
// only to those of them in the sender's process group. The helper, started with
// a hidden console of its own, runs the program on it in the helper's group,
// holds its output after the text, and sends that console a Ctrl-C for each
// line it reads; it ends with the program's exit code and says on standard
// error what failed. Two in a row: the second comes while the run winds down.
void StartInterruptible(QProcess& process, const QString& program, const QStringList& arguments,
                        const QString& holdAfter) {
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        // Also where the test has a console: the Ctrl-C must not reach the test.
        arguments->flags |= CREATE_NO_WINDOW;
    });
    process.start(QStringLiteral(QUINDLE_CONSOLE_INTERRUPT),
                  QStringList{QStringLiteral("--hold-after"), holdAfter, program} + arguments);
}
// Empty when both were asked for, otherwise why not.
std::string Interrupt(QProcess& process) {
    // Each newline is one line for the helper and therefore one Ctrl-C. Writing counts as done
    // only when both bytes were accepted and have left the buffer.
    const bool written = process.write("\n\n") == 2 && process.waitForBytesWritten(30000);
    process.closeWriteChannel();
    return written ? std::string() : process.errorString().toStdString();
}
#else
// The test stops reading after the text: the pipe holds the output.
void StartInterruptible(QProcess& process, const QString& program, const QStringList& arguments,
                        const QString&) {
    // The text to hold after is not needed here: the caller stops reading once it has seen it, and
    // the full pipe does the rest.
    process.start(program, arguments);
}
std::string Interrupt(QProcess& process) {
    // The second signal is sent only if the first went through, so errno below still belongs to
    // the call that failed.
    if (::kill(static_cast<pid_t>(process.processId()), SIGINT) == 0 &&
        ::kill(static_cast<pid_t>(process.processId()), SIGINT) == 0)
        return {};
    return std::strerror(errno);
}
#endif

// Files a run leaves only while it works: the photo log's temporary file and
// the copies ahead ("NAME.NNN.part" files starting with a dot).
QStringList TemporaryFilesIn(const QString& folder) {
    QStringList found;
    // Without the Hidden flag the files with a leading dot would not be listed, and the search
    // would miss part of what it is for.
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString name = QFileInfo(files.next()).fileName();
        // The dot after "photolog.txt" matters: it matches the name with something appended, such
        // as a temporary file, but not the finished photo log.
        if (name.startsWith(QLatin1Char('.')) || name.endsWith(QStringLiteral(".part")) ||
            name.contains(QStringLiteral("photolog.txt.")))
            found << name;
    }
    return found;
}

TEST(CliInterruptTest, CtrlCStopsTheRunWritesNothingAndExits130) {
    const CliCopy cli;
    ASSERT_TRUE(cli.Problem().isEmpty()) << cli.Problem().toStdString();
    QTemporaryDir dir;
    // Long photo names make the memo lines of a third of the photos more than a
    // pipe and the program's output buffer hold. Once its output is no longer
    // read after the first line of the run, the program waits at a write while
    // reading its photos or reporting them, before the photo log is written,
    // until the interrupt has been sent, however fast it runs.
    constexpr int kPhotos = 1500;
    constexpr const char* kRunBegins = "Gathering data.";
    SampleFlightPlan plan = SurveyPlan(kPhotos);
    // Each photo name carries 200 extra characters, so the lines of 500 photos, a third of the
    // 1500, come to more than 100,000 bytes.
    plan.photoPrefix = QStringLiteral("IMG_%1_").arg(QString(200, QLatin1Char('x')));
    const SampleFlight flight = WriteSampleFlight(dir.path(), plan);
    // The missed trigger and the extra photo cancel out, so there are as many photos as events.
    ASSERT_EQ(flight.photoPaths.size(), kPhotos);
    QProcess process;
    StartInterruptible(process, cli.Program(),
                       InEnglish({QStringLiteral("--log"), flight.logPath,
                                  QStringLiteral("--photo"), flight.photoPaths[0]}),
                       QString::fromLatin1(kRunBegins));
    QByteArray out;
    // Searches everything read so far, since the text may arrive split over two reads. The loop
    // also ends when nothing comes for 30 s or the program has ended; the check after it then
    // fails with what standard error holds.
    while (!out.contains(kRunBegins) && process.waitForReadyRead(30000))
        out += process.readAllStandardOutput();
    ASSERT_TRUE(out.contains(kRunBegins)) << process.readAllStandardError().toStdString();
    const std::string notSent = Interrupt(process);
    ASSERT_TRUE(notSent.empty()) << notSent;
    // Waiting takes in output again, which frees a program blocked at a write and lets it notice
    // the interrupt and wind down.
    ASSERT_TRUE(process.waitForFinished(30000));
    out += process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    // The program has to handle the signal and leave by itself. Being killed by it would count as
    // a crash here, even though 130 is the shell's usual 128 plus 2 for SIGINT.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130) << err.toStdString();
    // The notice must be the last thing printed: no summary and no message of success may follow a
    // cancelled run.
    EXPECT_TRUE(out.trimmed().endsWith("STOPPED: User canceled operation"))
        << out.right(200).toStdString();
    EXPECT_FALSE(QFile::exists(PhotologPathOf(flight.photoFolder)));
    EXPECT_EQ(TemporaryFilesIn(dir.path()), QStringList());
}

// The same choices made in the window and on the command line.
struct LayoutChoice {
    const char* name;
    // Used both as the index of the window's format box and to find the default file name, so the
    // constants and the entries of the box must keep the same order.
    int dataFormat;
    QStringList columns; // user-defined layout: the written columns in order
    int dataSeperator;
    int startCounter;
    QStringList cliArguments;
    // The survey's log counts from here; a phone photo beside this trigger (0: none).
    int firstCounter = 1;
    int strayPhotoNear = 0;
};

void PrintTo(const LayoutChoice& choice, std::ostream* out) {
    *out << choice.name;
}

// Window and program work on one and the same flight, so a difference between their files can come
// only from the programs and not from the input.
class CliMatchesWindowTest : public CliTest, public ::testing::WithParamInterface<LayoutChoice> {
protected:
    // Replaces the base fixture's SetUp without calling it: the flight depends on the parameter,
    // and these runs need no German file.
    void SetUp() override {
        SampleFlightPlan plan = SurveyPlan();
        plan.firstCounter = GetParam().firstCounter;
        plan.strayPhotoNear = GetParam().strayPhotoNear;
        flight = WriteSampleFlight(dir.path(), plan);
    }
    // The photo taken at the start counter's trigger (one of the first ten).
    QString StartPhoto(const LayoutChoice& choice) const {
        // Counters are turned into photo positions by their distance from the first one: 248 in a
        // log that starts at 245 is index 3, the fourth photo. From trigger 11 on this no longer
        // holds, as that trigger took no photo and the later ones move up by one.
        return Photo(choice.startCounter - choice.firstCounter);
    }

    // Makes the choices through the window's controls and handlers and creates
    // the photo log; returns its bytes.
    std::string WindowPhotolog(const LayoutChoice& choice) {
        // Local, so the window is closed and its handlers are removed before the command-line
        // program runs.
        WindowDriver driver;
        driver.Show();
        driver.ReadLog(flight.logPath);
        driver.ChoosePhoto(StartPhoto(choice));
        TFMain& window = driver.Window();
        // The format box is not touched on this branch. That it shows the user-defined format in
        // the end, as checked below, has to follow from moving and switching the columns.
        if (choice.dataFormat == UserDefined) {
            for (int position = 0; position < choice.columns.size(); ++position)
                window.SwapColumnInto(choice.columns[position], position);
            // Goes over the whole table, not just the chosen columns: with four of them, positions
            // 0 to 3 are switched on and the others off, whatever they were before.
            for (int position = 0; position < window.Table()->ColCount(); ++position)
                ColumnCheckBoxes[static_cast<size_t>(position)]->setChecked(position <
                                                                            choice.columns.size());
            window.CBSeperator->setCurrentIndex(choice.dataSeperator);
            // Called by hand after the index is set, as on the other branch, so the test does not
            // rely on the change in the box to reach the window.
            window.CBSeperatorChange();
        } else {
            window.CBDataFormat->setCurrentIndex(choice.dataFormat);
            window.CBDataFormatChange();
        }
        // Set after the log was read, because loading a log sets the range and the value of this
        // field anew.
        window.EFirstPosition->setValue(choice.startCounter);
        driver.CreatePhotolog();
        EXPECT_TRUE(driver.Messages().empty());
        EXPECT_EQ(window.CBDataFormat->currentIndex(), choice.dataFormat);
        const std::string bytes = ReadFile(WrittenPath(choice));
        // The command-line program writes to the same path. Removed here, the window's file cannot
        // be mistaken for the program's own and make the comparison pass.
        QFile::remove(WrittenPath(choice));
        return bytes;
    }
    // Where both sides write without a name given: OpenDroneMap's own for its layout.
    QString WrittenPath(const LayoutChoice& choice) const {
        return flight.photoFolder + DefaultPhotologName(choice.dataFormat);
    }
};

TEST_P(CliMatchesWindowTest, WritesTheWindowsPhotologByteForByte) {
    const LayoutChoice& choice = GetParam();
    const std::string fromWindow = WindowPhotolog(choice);
    // An unreadable or missing file must not count as a result: two empty texts would compare as
    // equal.
    ASSERT_FALSE(fromWindow.empty());

    // The report, not asked to be quiet, says why a photo went unpaired.
    const CliOutcome outcome = RunCli(QStringList{QStringLiteral("--log"), flight.logPath,
                                                  QStringLiteral("--photo"), StartPhoto(choice)} +
                                      choice.cliArguments);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    // On a difference the program's report is printed as well, since it names the photos that were
    // skipped.
    EXPECT_EQ(ReadFile(WrittenPath(choice)), fromWindow)
        << outcome.out.toStdString() << outcome.err.toStdString();
}

// The arguments leave out what the program should assume by itself: Agisoft without --format, the
// tab without --separator, and the user-defined layout when only --columns is given. One entry
// spells its column names in other letter case. The last two numbers, where present, are the first
// counter (245 for the second flight) and the trigger with a stray photo beside it (12).
INSTANTIATE_TEST_SUITE_P(
    Layouts, CliMatchesWindowTest,
    ::testing::Values(
        LayoutChoice{"Agisoft", Agisoft, {}, Tabulator, 1, {}},
        LayoutChoice{
            "Pix4D", Pix4D, {}, Comma, 1, {QStringLiteral("--format"), QStringLiteral("pix4d")}},
        LayoutChoice{"AgisoftFromTheFifthEvent",
                     Agisoft,
                     {},
                     Tabulator,
                     5,
                     {QStringLiteral("--start"), QStringLiteral("5")}},
        LayoutChoice{"UserSemicolon",
                     UserDefined,
                     {QStringLiteral("Time"), QStringLiteral("Latitude"),
                      QStringLiteral("Longitude"), QStringLiteral("Counter")},
                     Semicolon,
                     1,
                     {QStringLiteral("--format"), QStringLiteral("user"),
                      QStringLiteral("--columns"),
                      QStringLiteral("Time,Latitude,Longitude,Counter"),
                      QStringLiteral("--separator"), QStringLiteral("semicolon")}},
        LayoutChoice{"UserLetterCaseAndComma",
                     UserDefined,
                     {QStringLiteral("compass[DEG]"), QStringLiteral("time")},
                     Comma,
                     1,
                     {QStringLiteral("--columns"), QStringLiteral("compass[DEG],time"),
                      QStringLiteral("--separator"), QStringLiteral("comma")}},
        LayoutChoice{"OpenDroneMap",
                     OpenDroneMap,
                     {},
                     Space,
                     1,
                     {QStringLiteral("--format"), QStringLiteral("odm")}},
        LayoutChoice{"UserSpace",
                     UserDefined,
                     {QStringLiteral("Latitude"), QStringLiteral("Longitude")},
                     Space,
                     1,
                     {QStringLiteral("--columns"), QStringLiteral("Latitude,Longitude"),
                      QStringLiteral("--separator"), QStringLiteral("space")}},
        LayoutChoice{"ASecondFlightOnTheSameLog",
                     Agisoft,
                     {},
                     Tabulator,
                     248,
                     {QStringLiteral("--start"), QStringLiteral("248")},
                     245},
        LayoutChoice{"AStrayPhotoBesideTriggerTwelve", Agisoft, {}, Tabulator, 1, {}, 1, 12},
        LayoutChoice{"UserTabDefault",
                     UserDefined,
                     {QStringLiteral("BaroAltitude[m]")},
                     Tabulator,
                     1,
                     {QStringLiteral("--format"), QStringLiteral("user"),
                      QStringLiteral("--columns"), QStringLiteral("BaroAltitude[m]")}}),
    [](const ::testing::TestParamInfo<LayoutChoice>& info) {
        return std::string(info.param.name);
    });

} // namespace
