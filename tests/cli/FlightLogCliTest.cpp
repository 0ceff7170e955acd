// Flight controllers' logs and RTK timestamp files through the command line:
// every photo paired with its own event, the event's UTC time and position in
// the photo log, and the choices such logs need.

#include "CliCopy.h"
#include "DataFlashWriter.h"
#include "SampleFlight.h"
#include "SampleFlightLogs.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// 32 events with one trigger missed and one photo added still give 32 photos, of which 31 have an
// event. That is where the 31 of 32 in the tests below comes from.
SampleFlightPlan SurveyOf(TriggerLogger logger, int cameras = 1) {
    SampleFlightPlan plan;
    plan.firstTrigger = QDateTime(QDate(2024, 6, 8), QTime(10, 14, 5, 237));
    plan.events = 32;
    plan.cameraClockOffsetMs = 197000;
    plan.missedTrigger = 11;
    plan.extraPhotoAfter = 23;
    plan.pattern = FlightPattern::LawnMower;
    plan.logger = logger;
    plan.cameras = cameras;
    return plan;
}

class FlightLogCliBase : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs a copy that
    // reports a problem.
    void SetUp() override { ASSERT_TRUE(cli.Problem().isEmpty()) << cli.Problem().toStdString(); }

    // Only the first photo is named, yet the report counts 32 files, so the program finds the rest
    // itself. The check on finished is an EXPECT because ASSERT macros need a function that
    // returns void.
    CliOutcome RunCli(const SampleFlight& flight, const QStringList& more) const {
        const CliOutcome outcome =
            cli.Run(InEnglish(QStringList{QStringLiteral("--log"), flight.logPath,
                                          QStringLiteral("--photo"), flight.photoPaths.first()} +
                              more));
        EXPECT_TRUE(outcome.finished);
        return outcome;
    }

    CliCopy cli;
    // GoogleTest builds a new fixture for each test, so logs and photos never carry over, and the
    // folder is deleted with the fixture.
    QTemporaryDir dir;
};

// The parameter is mixed in here rather than in the base, so plain TEST_F tests can share the same
// base.
class FlightLogCli : public FlightLogCliBase,
                     public ::testing::WithParamInterface<TriggerLogger> {};

// Relabels the date and time digits as UTC without converting them; toUTC() would shift them by
// the machine's own offset. 10:14:05.237 on 8 June 2024 gives 2024-06-08T10:14:05.237 in any time
// zone.
QString UtcText(const QDateTime& logTime) {
    return QDateTime(logTime.date(), logTime.time(), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
}

TEST_P(FlightLogCli, PairsEveryPhotoWithItsOwnEventAtTheEventsUtcTime) {
    const SampleFlightPlan plan = SurveyOf(GetParam());
    const SampleFlight flight = WriteSampleFlight(dir.path(), plan);
    const CliOutcome outcome =
        RunCli(flight, {QStringLiteral("--format"), QStringLiteral("user"),
                        QStringLiteral("--columns"), QStringLiteral("Counter,Time,Latitude")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.out.contains("31 of 32 matching files found")) << outcome.out.toStdString();

    const QStringList lines =
        QString::fromStdString(ReadFile(PhotologPathOf(flight.photoFolder))).split("\r\n");
    const std::vector<TriggerPosition> positions =
        LawnMowerPositions(plan.events, plan.eventsPerLeg);
    int written = 0;
    for (qsizetype i = 0; i < flight.photoPaths.size(); ++i) {
        // photoEvents runs parallel to photoPaths and counts events from 1, with 0 for a photo
        // that belongs to none. Hence the event - 1 in each index below.
        const int event = flight.photoEvents[static_cast<size_t>(i)];
        const QString name = QFileInfo(flight.photoPaths[i]).fileName();
        // The tab ends the name, so a longer name with the same beginning cannot match.
        const auto row = std::find_if(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(name + '\t');
        });
        // The extra photo must have no row and every other photo must have one. Being fatal, this
        // also keeps row from being dereferenced at the end of the list.
        ASSERT_EQ(row != lines.end(), event != 0) << name.toStdString();
        if (event == 0)
            continue;
        ++written;
        const QStringList fields = row->split('\t');
        // The file name comes first, then the three requested columns. Fewer fields would make the
        // indexes below run past the end.
        ASSERT_EQ(fields.size(), 4) << row->toStdString();
        // The counter follows the event, not the photo's place in the folder: event 1 gets
        // firstCounter, event 12 gets firstCounter + 11. A missed trigger therefore leaves a gap
        // instead of shifting later photos.
        EXPECT_EQ(fields[1].toInt(), plan.firstCounter + event - 1) << name.toStdString();
        EXPECT_EQ(fields[2], UtcText(flight.triggerTimes[static_cast<size_t>(event - 1)]));
        // A ten-millionth of a degree of latitude is about one centimetre on the ground.
        EXPECT_NEAR(fields[3].toDouble(), positions[static_cast<size_t>(event - 1)].latitude, 1e-7);
    }
    // Without this count the loop would also pass on an empty photo list.
    EXPECT_EQ(written, 31);
}

INSTANTIATE_TEST_SUITE_P(Loggers, FlightLogCli,
                         ::testing::Values(TriggerLogger::ArduPilot, TriggerLogger::ArduPilotText,
                                           TriggerLogger::Px4, TriggerLogger::Dji),
                         [](const auto& info) {
                             switch (info.param) {
                             case TriggerLogger::ArduPilot:
                                 return "ArduPilot";
                             case TriggerLogger::ArduPilotText:
                                 return "ArduPilotText";
                             case TriggerLogger::Px4:
                                 return "Px4";
                             case TriggerLogger::Dji:
                                 return "Dji";
                             // Semicolon is not among the values above, so no test is named here.
                             // The break leads to the return below, which gives the lambda a
                             // result on every path.
                             case TriggerLogger::Semicolon:
                                 break;
                             }
                             return "Semicolon";
                         });

using FlightLogCameras = FlightLogCliBase;

// A log of two cameras: without --camera, or with one it does not record, a usage
// error that names the cameras; with one it does, that camera's events.
TEST_F(FlightLogCameras, SeveralCamerasAreChosenWithCameraOrListed) {
    const SampleFlight flight =
        WriteSampleFlight(dir.path(), SurveyOf(TriggerLogger::ArduPilot, 2));
    const QString photolog = PhotologPathOf(flight.photoFolder);
    for (const QStringList& more : {QStringList{}, QStringList{"--camera", "7"}}) {
        const CliOutcome refused = RunCli(flight, more);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(refused.err.contains("Camera 0 (32 events), Camera 1 (32 events)"))
            << refused.err.toStdString();
        // This must be checked before the accepted run, which creates the file at this same path.
        EXPECT_FALSE(QFileInfo::exists(photolog));
    }
    const CliOutcome chosen = RunCli(flight, {QStringLiteral("--camera"), QStringLiteral("1"),
                                              QStringLiteral("--format"), QStringLiteral("user"),
                                              QStringLiteral("--columns"), QStringLiteral("Time")});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err.toStdString();
    EXPECT_TRUE(chosen.out.contains("31 of 32 matching files found"));
    // The second camera logs each event a tenth of a second after the first.
    const QStringList lines = QString::fromStdString(ReadFile(photolog)).split("\r\n");
    // triggerTimes holds the first camera's times, so a trigger at 05.237 seconds is expected as
    // 05.337. A row taken from camera 0 would fail by that tenth.
    const QString expected =
        QStringLiteral("IMG_0001.JPG\t") + UtcText(flight.triggerTimes.front().addMSecs(100));
    EXPECT_TRUE(lines.contains(expected)) << lines.join('|').toStdString();
}

// What the reading counted and chose goes into the report before the run's own
// lines, in the report's language.
TEST_F(FlightLogCameras, TheReportSaysWhatTheLogHeldBesideItsEvents) {
    const SampleFlightPlan plan = SurveyOf(TriggerLogger::ArduPilotText);
    const SampleFlight flight = WriteSampleFlight(dir.path(), plan);
    DataFlashWriteOptions options;
    options.trigRowsOnly = true;
    options.eventsBeforeFix = 2;
    // Reusing the log's file name replaces the sample log, so flight.logPath leads to the
    // rewritten one. The trigger times stay the same, so the photos still fit.
    WriteFile(dir, QFileInfo(flight.logPath).fileName(),
              DataFlashTextBytes(
                  SampleCameraEvents(flight.triggerTimes, LawnMowerPositions(plan.events, 8), 1),
                  options));
    const CliOutcome english = RunCli(flight, {});
    ASSERT_EQ(english.exitCode, 0) << english.err.toStdString();
    // Matching from the very start fixes the order of the three lines and allows nothing before
    // them.
    EXPECT_TRUE(english.out.startsWith("No CAM events: using TRIG, the times the trigger was sent\n"
                                       "Camera events before the GPS fix skipped: 2\n"
                                       "Using Path:"))
        << english.out.toStdString();
    ASSERT_TRUE(cli.AddShippedGerman());
    // Calls cli.Run directly because RunCli wraps its arguments in InEnglish, while this run asks
    // for German.
    const CliOutcome german =
        cli.Run({QStringLiteral("--log"), flight.logPath, QStringLiteral("--photo"),
                 flight.photoPaths.first(), QStringLiteral("--lang"), QStringLiteral("DE")});
    EXPECT_TRUE(german.out.startsWith("Keine CAM-Ereignisse: TRIG wird verwendet"))
        << german.out.toStdString();
}

TEST_F(FlightLogCameras, ALogWithoutCameraEventsSaysSoAndWritesNothing) {
    const SampleFlight flight = WriteSampleFlight(dir.path(), SurveyOf(TriggerLogger::ArduPilot));
    // The FMT rows only declare the layout of CAM; no CAM row follows. The log is thus well formed
    // but holds no events.
    const QString empty = WriteFile(dir, QStringLiteral("00000003.log"),
                                    "FMT, 128, 89, FMT, BBnNZ, Type,Length,Name,Format,Columns\r\n"
                                    "FMT, 146, 53, CAM, QIHLLeeeccC, TimeUS,GPSTime,GPSWeek,Lat,"
                                    "Lng,Alt,RelAlt,GPSAlt,Roll,Pitch,Yaw\r\n");
    const CliOutcome outcome = cli.Run(InEnglish(
        {QStringLiteral("--log"), empty, QStringLiteral("--photo"), flight.photoPaths.first()}));
    // A log without events ends with 1, unlike the 2 of a camera choice that is missing or wrong.
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(
        outcome.err.contains("The log holds no camera events (CAM or TRIG rows): 00000003.log"))
        << outcome.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(PhotologPathOf(flight.photoFolder)));
}

} // namespace
