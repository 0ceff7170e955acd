// Writes a sample survey flight to try Quindle on: a trigger log and a folder of
// photos whose camera clock runs a few minutes ahead, with one trigger that got
// no photo and one photo that belongs to no trigger. On request also what real
// folders hold: a phone photo among the drone's, a camera counter that wraps,
// and counters that continue from an earlier flight on the same log; and what
// tells a start counter named one off: photos with their own GPS positions,
// pauses in the turns, a first trigger the camera missed.

#include "SampleFlight.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

namespace {

// An event number from 1, not a log counter: with counters from 100, Describe reports this trigger
// as 111. It must not exceed main's kFewestEvents, or a short flight would lack the event.
constexpr int kStrayPhotoNear = 12;
// Leaves ten numbers, 9990 to 9999, before the wrap, so even the shortest flight main accepts has
// enough events to get past it.
constexpr int kWrappingFirstNumber = 9990;

// The base that main starts from and then overrides with the options. Its 32 events at 8 per leg
// make four full legs.
SampleFlightPlan SurveyPlan() {
    SampleFlightPlan plan;
    plan.firstTrigger = QDateTime(QDate(2024, 6, 8), QTime(10, 14, 5));
    plan.events = 32;
    plan.secondsBetweenEvents = 5;
    // 197,000 ms; positive because the offset is camera clock minus log clock. Describe prints
    // "3:17" as fixed text, so the two must change together.
    plan.cameraClockOffsetMs = (3 * 60 + 17) * 1000;
    // This and extraPhotoAfter are event numbers from 1. The larger of the two, 23, sets the
    // fewest events main accepts; raising either beyond that means raising kFewestEvents too.
    plan.missedTrigger = 11;
    plan.extraPhotoAfter = 23;
    plan.pattern = FlightPattern::LawnMower;
    plan.eventsPerLeg = 8;
    return plan;
}

// Exact, case-sensitive lookup of the --logger value. An unknown name gives nullopt, which main
// treats as a usage error instead of falling back to a default logger.
std::optional<TriggerLogger> LoggerNamed(const QString& name) {
    static const std::pair<const char*, TriggerLogger> kLoggers[] = {
        {"semicolon", TriggerLogger::Semicolon},
        {"ardupilot", TriggerLogger::ArduPilot},
        {"ardupilot-text", TriggerLogger::ArduPilotText},
        {"px4", TriggerLogger::Px4},
        {"dji", TriggerLogger::Dji}};
    for (const auto& [known, logger] : kLoggers)
        if (name == QLatin1String(known))
            return logger;
    return std::nullopt;
}

// Encodes for the console's locale. fputs adds no line end, so each text passed in carries its
// own.
void Print(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Reports triggers by the log's counters, so that they can be looked up in the log: event n of the
// plan is shown as firstCounter + n - 1. With counters from 100, the missed event 11 reads as
// trigger 110.
void Describe(const SampleFlightPlan& plan, const SampleFlight& flight) {
    const int lastCounter = plan.firstCounter + plan.events - 1;
    const QString cameras =
        plan.cameras > 1 ? QStringLiteral(", %1 cameras").arg(plan.cameras) : QString();
    // The leg count is a division rounded up, so a last, partly flown leg counts: 32 events at 8
    // per leg give (32 + 7) / 8 = 4, and 33 give 5.
    Print(QStringLiteral("Trigger log: %1 (%2 events in %3 legs, counters %4..%5%6)\n")
              .arg(Native(flight.logPath))
              .arg(plan.events)
              .arg((plan.events + plan.eventsPerLeg - 1) / plan.eventsPerLeg)
              .arg(plan.firstCounter)
              .arg(lastCounter)
              .arg(cameras));
    if (plan.turnPauseSeconds > 0)
        Print(QStringLiteral("             triggering pauses %1 s longer in each turn\n")
                  .arg(plan.turnPauseSeconds));
    Print(QStringLiteral("Photos:      %1 (%2 photos; camera clock 3:17 ahead, trigger %3 "
                         "without photo, one extra photo after trigger %4)\n")
              .arg(Native(flight.photoFolder))
              .arg(flight.photoPaths.size())
              .arg(plan.firstCounter + plan.missedTrigger - 1)
              .arg(plan.firstCounter + plan.extraPhotoAfter - 1));
    if (plan.strayPhotoNear > 0)
        Print(QStringLiteral("             a phone photo DSC_0001.JPG taken beside trigger %1\n")
                  .arg(plan.firstCounter + plan.strayPhotoNear - 1));
    if (plan.cameraGps)
        Print(
            QStringLiteral("             each photo holds its GPS position (about %1 m of noise)\n")
                .arg(kCameraGpsNoiseMetres));
    if (plan.cameraCounterWraps)
        Print(QStringLiteral("             the camera counter wraps from IMG_9999.JPG to "
                             "IMG_0001.JPG\n"));
    // photoPaths and photoEvents run in parallel in the order taken, so both first entries
    // describe the same photo. It is normally event 1; when the first trigger was missed it is
    // event 2, shown as firstCounter + 1. Both lists must hold at least one entry.
    Print(QStringLiteral("First photo: %1, taken at trigger %2\n")
              .arg(Native(flight.photoPaths.first()))
              .arg(plan.firstCounter + flight.photoEvents.front() - 1));
}

} // namespace

// Checks the whole command line before anything is written. Returns 0 on success, 1 when writing
// the flight throws, and 2 with the help text on stderr when the arguments are unusable.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes FOLDER/trigger.txt (or the log --logger names) and the photos "
                       "into FOLDER/photos."));
    // The default is text because it goes through the same toInt as a typed value; an option left
    // out therefore passes the number check below.
    const QCommandLineOption firstCounter(
        QStringLiteral("first-counter"),
        QStringLiteral("The log's counters start at N, as on a second flight on one log."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption events(QStringLiteral("events"),
                                    QStringLiteral("Trigger events in the log (32)."),
                                    QStringLiteral("N"), QStringLiteral("32"));
    const QCommandLineOption interval(QStringLiteral("interval"),
                                      QStringLiteral("Seconds between trigger events (5)."),
                                      QStringLiteral("S"), QStringLiteral("5"));
    const QCommandLineOption strayPhoto(
        QStringLiteral("stray-photo"),
        QStringLiteral("Add a phone photo taken beside the %1th trigger.").arg(kStrayPhotoNear));
    const QCommandLineOption wrappedCounter(
        QStringLiteral("wrapped-counter"),
        QStringLiteral("Number the photos from %1, wrapping after 9999.")
            .arg(kWrappingFirstNumber));
    const QCommandLineOption cameraGps(
        QStringLiteral("camera-gps"),
        QStringLiteral("Each photo holds its GPS position, with about %1 m of noise.")
            .arg(kCameraGpsNoiseMetres));
    const QCommandLineOption turnPause(
        QStringLiteral("turn-pause"),
        QStringLiteral("Triggering stops S seconds longer in each turn (0)."), QStringLiteral("S"),
        QStringLiteral("0"));
    // The trigger number in the help comes from SurveyPlan itself, so the text follows when the
    // plan changes.
    const QCommandLineOption firstTriggerMissed(
        QStringLiteral("first-trigger-missed"),
        QStringLiteral("The camera missed the first trigger (instead of the %1th).")
            .arg(SurveyPlan().missedTrigger));
    const QCommandLineOption logger(
        QStringLiteral("logger"),
        QStringLiteral("Who logs the events: semicolon (trigger.txt), ardupilot (a DataFlash "
                       ".BIN), ardupilot-text (its text .log), px4 (a ULog .ulg) or dji (a "
                       "timestamp .MRK, the photos named DJI_<time>_<index>_V.JPG)."),
        QStringLiteral("KIND"), QStringLiteral("semicolon"));
    const QCommandLineOption cameras(
        QStringLiteral("cameras"),
        QStringLiteral("With --logger ardupilot(-text): cameras that log each event (1)."),
        QStringLiteral("N"), QStringLiteral("1"));
    parser.addOptions({firstCounter, events, interval, strayPhoto, wrappedCounter, cameraGps,
                       turnPause, firstTriggerMissed, logger, cameras});
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("Where to write."));
    // parse() only reports failure, where process() would print and exit by itself; main keeps
    // control of the output and exit code. No help option is registered, so --help counts as
    // unknown and ends in the same help text with code 2.
    const bool parsed = parser.parse(QCoreApplication::arguments());
    bool counterOk = false, eventsOk = false, intervalOk = false, pauseOk = false;
    bool camerasOk = false;
    // value() returns the option's default when it was not given. toInt yields 0 for bad text,
    // which for some options is a valid number, so the flags are what tell the two apart.
    const std::optional<TriggerLogger> loggerKind = LoggerNamed(parser.value(logger));
    const int cameraCount = parser.value(cameras).toInt(&camerasOk);
    const int first = parser.value(firstCounter).toInt(&counterOk);
    const int eventCount = parser.value(events).toInt(&eventsOk);
    const int seconds = parser.value(interval).toInt(&intervalOk);
    const int pause = parser.value(turnPause).toInt(&pauseOk);
    // The flight's plan puts a missed trigger and an extra photo among the first 23.
    constexpr int kFewestEvents = 23;
    // A pause of 0 is allowed, an interval of 0 is not. The camera count must be 1 to 8 whichever
    // logger is chosen. Past this check loggerKind holds a value and there is exactly one folder
    // argument, which the code below relies on.
    if (!parsed || !counterOk || !eventsOk || eventCount < kFewestEvents || !intervalOk ||
        seconds < 1 || !pauseOk || pause < 0 || !loggerKind || !camerasOk || cameraCount < 1 ||
        cameraCount > 8 || parser.positionalArguments().size() != 1) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stderr);
        return 2;
    }
    try {
        SampleFlightPlan plan = SurveyPlan();
        plan.firstCounter = first;
        plan.events = eventCount;
        plan.secondsBetweenEvents = seconds;
        plan.turnPauseSeconds = pause;
        plan.cameraGps = parser.isSet(cameraGps);
        plan.logger = *loggerKind;
        plan.cameras = cameraCount;
        // Moves the one missed trigger from event 11 to event 1; the flight still misses just one.
        if (parser.isSet(firstTriggerMissed))
            plan.missedTrigger = 1;
        if (parser.isSet(strayPhoto))
            plan.strayPhotoNear = kStrayPhotoNear;
        // The start number and the wrap flag go together: the tenth photo is 9999 and the flag
        // makes the next one 0001.
        if (parser.isSet(wrappedCounter)) {
            plan.firstPhotoNumber = kWrappingFirstNumber;
            plan.cameraCounterWraps = true;
        }
        // A relative folder is resolved against the current working directory.
        const SampleFlight flight = WriteSampleFlight(
            QFileInfo(parser.positionalArguments().first()).absoluteFilePath(), plan);
        Describe(plan, flight);
        return 0;
    } catch (const std::exception& error) {
        // WriteSampleFlight throws std::runtime_error when a file cannot be written. This handler
        // only reports it and removes nothing, so files written before the failure are left as
        // they are.
        std::fprintf(stderr, "quindle-sample-flight: %s\n", error.what());
        return 1;
    }
}
