#include "OutputRun.h"

#include "DateTimeValue.h"
#include "ExifDll.h"
#include "PhotoFiles.h"
#include "PhotoFolderReading.h"
#include "PhotoPairing.h"
#include "PhotoPaths.h"
#include "PhotoPositions.h"
#include "PhotoTimesAhead.h"
#include "PhotologFormat.h"
#include "PhotologName.h"
#include "StartEvent.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <exception>
#include <memory>

namespace {

// Puts the view back however the run ends: wait cursor off (when it was turned
// on), progress bar hidden.
class ReportTidyUp {
public:
    explicit ReportTidyUp(OutputRunView& view) : view_(view) {}
    ReportTidyUp(const ReportTidyUp&) = delete;
    ReportTidyUp& operator=(const ReportTidyUp&) = delete;
    ~ReportTidyUp() {
        if (waiting_)
            view_.EndWait();
        view_.HideProgress();
    }
    void BeginWait() {
        view_.BeginWait();
        waiting_ = true;
    }

private:
    OutputRunView& view_;
    bool waiting_ = false;
};

// Writes on after a short write: the write that then fails says why (a full
// disk, a size limit), where the short one said nothing.
bool WriteAll(QSaveFile& file, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 part = file.write(bytes.constData() + written, bytes.size() - written);
        if (part <= 0)
            return false;
        written += part;
    }
    return true;
}

// A name as one memo line: a tab or line break in it shows as "?".
QString ShownName(QString name) {
    // Looked for first: a name without them is shared, not copied.
    if (std::any_of(name.cbegin(), name.cend(), BreaksARow))
        std::replace_if(name.begin(), name.end(), BreaksARow, QChar(u'?'));
    return name;
}

} // namespace

void IgnoreFileSizeSignal() {
#if defined(SIGXFSZ)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void WritePhotologFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    errno = 0;
    // Unbuffered, so that a failed write (a full disk, a size limit) shows here
    // and the temporary file never replaces the earlier one.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && WriteAll(file, bytes) &&
        file.commit())
        return;
    QString reason = file.errorString();
    if (file.error() == QFileDevice::NoError || reason.isEmpty() ||
        reason == QLatin1String("Unknown error"))
        reason = QString::fromLocal8Bit(std::strerror(errno));
    throw PhotologWriteError(QStringLiteral("Cannot write the photo log %1: %2")
                                 .arg(ToNativeSeparators(path), reason)
                                 .toStdString());
}

OutputRun::OutputRun(const TriggerTable& table, OutputRunSettings settings, OutputRunView& view,
                     TextLookup lookup, PhotoTimeSource photoTimes)
    : table_(table), settings_(std::move(settings)), view_(view), lookup_(std::move(lookup)),
      photoTimes_(std::move(photoTimes)) {}

OutputRun::OutputRun(const TriggerTable& table, OutputRunSettings settings, OutputRunView& view,
                     TextLookup lookup, PhotoTimeSource photoTimes, PhotoFolderReading* begun)
    : OutputRun(table, std::move(settings), view, std::move(lookup), std::move(photoTimes)) {
    begun_ = begun;
}

QString OutputRun::Text(const char* key) const {
    return LookedUp(lookup_, key);
}

namespace {

// Plus zero: a counter of -0.5 is shown as 0, not -0.
QString CounterText(double counter) {
    return QString::number(std::trunc(counter) + 0.0, 'f', 0);
}

} // namespace

std::optional<QString> FewPairedLine(const OutputRunResult& result, double startCounter,
                                     const TextLookup& lookup) {
    if (result.pairedCount == 0 || 2 * result.pairedCount >= result.photoCount)
        return std::nullopt;
    return LookedUp(lookup, "Only %1 of %2 photos paired with a trigger event: is the selected "
                            "photo the one taken at counter %3?")
        .arg(result.pairedCount)
        .arg(result.photoCount)
        .arg(CounterText(startCounter));
}

int OutputRun::StartRow() const {
    const int counterColumn = CounterColumn(table_);
    if (const std::optional<int> row = StartEventRow(table_, counterColumn, settings_.startCounter))
        return *row;
    const QString number = CounterText(settings_.startCounter);
    const QString message = counterColumn >= 0 ? Text("No trigger event has the start counter:")
                                               : Text("No trigger event in the start row:");
    throw StartCounterError((message + QLatin1Char(' ') + number).toStdString());
}

void OutputRun::RefuseABadPhotologName() const {
    if (const std::optional<QString> problem = PhotologNameProblem(
            settings_.outputName, settings_.photoPath, settings_.logPath, lookup_))
        throw RunRefusedError(problem->toStdString());
}

double OutputRun::SelectedPhotoTime() const {
    const double time = photoTimes_.timeOf(settings_.photoPath);
    if (!IsNoPhotoTime(time))
        return time;
    throw RunRefusedError((Text("The selected photo has no capture time:") + QLatin1Char(' ') +
                           ToNativeSeparators(settings_.photoPath) + QStringLiteral(" (") +
                           NoTimeReason(settings_.photoPath) + QLatin1Char(')'))
                              .toStdString());
}

OutputRunResult OutputRun::Execute() {
    result_ = {};
    noExifDate_ = false;
    RefuseABadPhotologName();
    const int startRow = StartRow();
    const double selectedTime = SelectedPhotoTime();
    view_.ClearStopRequest();
    view_.ShowReport();
    ReportTidyUp tidyUp(view_);
    const QStringList headerLines = PhotologHeaderLines(
        table_, settings_.switches, settings_.dataFormat, settings_.dataSeperator);
    view_.SetProgressPosition(0);

    const EventTimes events(table_, TimeColumnOf(table_));
    const std::int64_t differenceMs = events.At(startRow) - ToMilliseconds(selectedTime);

    const QString folder = FolderOf(settings_.photoPath);
    view_.ClearMemo();
    const QString shownFolder = ToNativeSeparators(folder);
    ReportSettings(shownFolder, FromMilliseconds(differenceMs));
    view_.SetCaption(shownFolder);
    tidyUp.BeginWait();
    const std::optional<PhotoTimes> times = ReadFolder(folder, differenceMs);
    if (!times)
        return Stopped();
    KeepMatching(events, *times);
    result_.pairedCount = CountsOf(result_.matching).paired;
    // The check pairs again up to four times: it runs while the report goes
    // out and the photo log is written.
    std::optional<WorkOffThisCore<std::optional<StartCheck::Result>>> startCheck;
    if (result_.pairedCount > 0)
        startCheck.emplace([&] { return CheckStart(startRow, selectedTime, *times); });
    ReportPhotos(*times);
    // A stop that came while the report went out (a command line's output can
    // wait on its reader) still keeps the photo log from being written.
    if (view_.StopRequested())
        return Stopped();
    Finish(headerLines, startCheck ? &*startCheck : nullptr);
    return result_;
}

OutputRunResult OutputRun::Stopped() {
    result_.stopped = true;
    view_.AddMemoLine(Text("STOPPED: User canceled operation"));
    return result_;
}

void OutputRun::ReportUnreadableNames(const QStringList& names) {
    for (const QString& name : names)
        view_.AddMemoLine(name + QLatin1String(": ") + Text("File skipped:") + QLatin1Char(' ') +
                          Text("name cannot be read"));
}

void OutputRun::ReportSettings(const QString& shownFolder, double difference) {
    for (const QString& note : settings_.logNotes)
        view_.AddMemoLine(note);
    view_.AddMemoLine(Text("Using Path:") + QLatin1Char(' ') + shownFolder);
    view_.AddMemoLine(PhotoTimeOriginLine());
    view_.AddMemoLine(Text("Time Difference:") + QLatin1Char(' ') + TimeDisplay(difference));
}

QString OutputRun::PhotoTimeOriginLine() const {
    switch (photoTimes_.origin) {
    case PhotoTimeOrigin::ExifPlugin:
        return Text("Using EXIF time");
    case PhotoTimeOrigin::FileTimesAsked:
        return Text("Using file time (--file-time)");
    case PhotoTimeOrigin::FileTimesWithoutPlugin:
        break;
    }
    return Text("Using file time (no EXIF.DLL found!)");
}

std::optional<OutputRun::PhotoTimes> OutputRun::ReadFolder(const QString& folder,
                                                           std::int64_t differenceMs) {
    std::unique_ptr<PhotoFolderReading> own;
    PhotoFolderReading* reading = begun_;
    if (!reading || reading->Listing().folder != folder ||
        reading->Origin() != photoTimes_.origin) {
        own = std::make_unique<PhotoFolderReading>(folder, photoTimes_,
                                                   PhotoTimesAhead::HelpersForThisMachine());
        reading = own.get();
    }
    const PhotoFolderListing& listing = reading->Listing();
    result_.photoCount = static_cast<int>(listing.names.size());
    view_.AddMemoLine(QString::number(listing.names.size() + listing.unreadableNames.size()) +
                      QLatin1Char(' ') + Text("files found.\n"));
    ReportUnreadableNames(listing.unreadableNames);
    view_.SetProgressMaximum(result_.photoCount);
    return ReadPhotoTimes(*reading, differenceMs);
}

std::optional<OutputRun::PhotoTimes> OutputRun::ReadPhotoTimes(PhotoFolderReading& reading,
                                                               std::int64_t differenceMs) {
    // The helpers read in the listing's order while this thread sorts the names.
    const QStringList& listed = reading.Listing().names;
    const std::vector<qsizetype> order = PhotoListOrder(listed);
    view_.AddMemoLine(Text("Gathering data. Please wait... (Press ESC to abort)"));
    PhotoTimes times;
    times.folder = reading.Listing().folder;
    times.names.reserve(listed.size());
    times.taken.reserve(order.size());
    times.correctedMs.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        view_.StepProgress();
        times.names << listed[order[i]];
        times.taken.push_back(reading.TimeAt(order[i]));
        times.correctedMs.push_back(ToMilliseconds(times.taken.back()) + differenceMs);
        if (i % kPhotosBetweenEventRuns == 0)
            view_.ProcessPendingEvents();
        if (view_.StopRequested())
            return std::nullopt;
    }
    return times;
}

std::vector<size_t> OutputRun::PairablePhotos(const QStringList& names) const {
    std::vector<size_t> pairable;
    // With nothing switched on there is nothing to write, and no photo pairs.
    if (!WritesAnyColumn(table_, settings_.switches, settings_.dataSeperator))
        return pairable;
    // A name that would split or shift its row is not written, so it takes no
    // event from a photo that is: counts and picture tell what the log holds.
    for (qsizetype i = 0; i < names.size(); ++i)
        if (!UnwritableNameReason(names[i], settings_.dataSeperator))
            pairable.push_back(size_t(i));
    return pairable;
}

std::vector<int> OutputRun::PairedEvents(const std::vector<std::int64_t>& eventMs,
                                         const std::vector<std::int64_t>& photoMs,
                                         const std::vector<size_t>& written) {
    std::vector<int> eventOfPhoto(photoMs.size(), PhotoPairing::kUnpaired);
    std::vector<std::int64_t> writtenMs;
    writtenMs.reserve(written.size());
    for (const size_t photo : written)
        writtenMs.push_back(photoMs[photo]);
    const std::vector<int> paired = PhotoPairing(eventMs, writtenMs).EventOfPhoto();
    for (size_t k = 0; k < written.size(); ++k)
        eventOfPhoto[written[k]] = paired[k];
    return eventOfPhoto;
}

void OutputRun::KeepMatching(const EventTimes& events, const PhotoTimes& times) {
    RunMatching& matching = result_.matching;
    matching.eventMs = events.All();
    matching.photoMs = times.correctedMs;
    matching.photoNames = times.names;
    matching.eventOfPhoto =
        PairedEvents(matching.eventMs, matching.photoMs, PairablePhotos(matching.photoNames));
}

std::optional<StartCheck::Result> OutputRun::CheckStart(int startRow, double selectedTime,
                                                        const PhotoTimes& times) const {
    const RunMatching& matching = result_.matching;
    StartCheck::Flight flight;
    flight.eventMs = matching.eventMs;
    flight.takenMs.reserve(times.taken.size());
    for (const double taken : times.taken)
        flight.takenMs.push_back(ToMilliseconds(taken));
    flight.selectedMs = ToMilliseconds(selectedTime);
    flight.namedEvent = startRow - 1;
    flight.namedEventOfPhoto = matching.eventOfPhoto;
    // Photos are read again only when the log has positions to hold theirs against.
    if (auto positions = EventPositions(table_);
        positions && std::any_of(positions->begin(), positions->end(),
                                 [](const auto& at) { return at.has_value(); })) {
        flight.eventPositions = std::move(*positions);
        flight.photoPositions =
            SamplePhotoPositions(times.folder, times.names, matching.eventOfPhoto);
    }
    flight.pair = [&matching, pairable = PairablePhotos(matching.photoNames)](
                      const std::vector<std::int64_t>& correctedMs) {
        return PairedEvents(matching.eventMs, correctedMs, pairable);
    };
    flight.counterOf = CounterNaming(table_);
    try {
        return StartCheck::Run(flight);
    } catch (const PairingError&) {
        return std::nullopt;
    } catch (const std::exception& error) {
        // Advice only: a check that cannot run (no thread, no memory) says so,
        // and the run goes on.
        return StartCheck::NotRun(QString::fromLocal8Bit(error.what()));
    }
}

QString OutputRun::NoTimeReason(const QString& path) const {
    // Only now is the photo looked at again; the plain lack of an EXIF date
    // reads as it always has.
    const QString noDate = photoTimes_.origin == PhotoTimeOrigin::ExifPlugin
                               ? QStringLiteral("No EXIF date.")
                               : Text("No file time.");
    return NoPhotoTimeReason(path, noDate, lookup_);
}

QString OutputRun::UnpairedReason(const QString& folder, const QString& name, double takenTime) {
    if (const std::optional<const char*> key = UnwritableNameReason(name, settings_.dataSeperator))
        return QLatin1Char(' ') + Text(*key);
    if (!IsNoPhotoTime(takenTime))
        return {};
    if (HasNoExifDate(takenTime))
        noExifDate_ = true;
    return QLatin1Char(' ') + NoTimeReason(folder + name);
}

QByteArray OutputRun::PhotologContent(const QStringList& headerLines) const {
    const QStringList& names = result_.matching.photoNames;
    const std::vector<int>& eventOfPhoto = result_.matching.eventOfPhoto;
    PhotologBytes bytes;
    for (const QString& line : headerLines)
        bytes.AppendLine(line);
    for (size_t i = 0; i < eventOfPhoto.size(); ++i)
        if (eventOfPhoto[i] != PhotoPairing::kUnpaired)
            // Grid row 1 is the first event.
            bytes.AppendRow(names[qsizetype(i)], table_, eventOfPhoto[i] + 1, settings_.switches,
                            settings_.dataSeperator);
    return bytes.Take();
}

void OutputRun::ReportPhotos(const PhotoTimes& times) {
    const RunMatching& matching = result_.matching;
    // Looked up at the first skipped photo, not for each: a lookup may search the
    // list of untranslated texts.
    QString fileSkipped;
    for (size_t i = 0; i < times.taken.size(); ++i) {
        const QString& name = matching.photoNames[qsizetype(i)];
        const int event = matching.eventOfPhoto[i];
        // One allocation per line: thousands of them go out in a run.
        QString memoLine;
        memoLine.reserve(name.size() + 32);
        memoLine += ShownName(name);
        memoLine += QLatin1String(": ? ");
        AppendTimeDisplay(memoLine, matching.photoMs[i]);
        if (event == PhotoPairing::kUnpaired) {
            if (fileSkipped.isEmpty())
                fileSkipped = QLatin1Char(' ') + Text("File skipped:");
            memoLine += fileSkipped + UnpairedReason(times.folder, name, times.taken[i]);
        } else {
            memoLine += QLatin1String(" ok.");
        }
        view_.AddMemoLine(memoLine);
    }
}

void OutputRun::Finish(const QStringList& headerLines,
                       WorkOffThisCore<std::optional<StartCheck::Result>>* startCheck) {
    // Written while the start check still runs; the report tells of the writing
    // in its place, after the check's line.
    // A run that paired nothing would replace an earlier photo log with one of
    // header lines alone.
    const bool nothingPaired = result_.pairedCount == 0;
    const QString path = PhotologFilePath(settings_.photoPath, settings_.outputName);
    std::exception_ptr writeFailure;
    try {
        if (!nothingPaired)
            WritePhotologFile(path, PhotologContent(headerLines));
    } catch (const PhotologWriteError&) {
        writeFailure = std::current_exception();
    }
    if (startCheck)
        result_.startCheck = startCheck->Get();
    view_.AddMemoLine(QStringLiteral("------------------"));
    view_.AddMemoLine(GapLine(result_.matching, lookup_));
    if (result_.startCheck)
        view_.AddMemoLine(StartCheckLine(*result_.startCheck, lookup_));
    if (const std::optional<QString> few = FewPairedLine(result_, settings_.startCounter, lookup_))
        view_.AddMemoLine(*few);
    view_.AddMemoLine(QString::number(result_.pairedCount) + QLatin1Char(' ') + Text("of") +
                      QLatin1Char(' ') + QString::number(table_.DataRowCount()) + QLatin1Char(' ') +
                      Text("matching files found ."));
    if (noExifDate_)
        view_.AddMemoLine(Text("ERROR while reading EXIF information!"));
    if (nothingPaired) {
        const QString why =
            Text("No photo paired with a trigger event: the photo log was not written.");
        view_.AddMemoLine(why);
        throw NothingPairedError(why.toStdString());
    }
    view_.AddMemoLine(Text("Writing output file") + QStringLiteral(" (") + settings_.outputName +
                      QStringLiteral(")..."));
    if (writeFailure)
        std::rethrow_exception(writeFailure);
    result_.outputPath = path;
    view_.AddMemoLine(Text("Finished !"));
}
