#include "OutputRun.h"

#include "DateTimeValue.h"
#include "ExifDll.h"
#include "PhotoFiles.h"
#include "PhotoPairing.h"
#include "PhotoPaths.h"
#include "PhotoTimesAhead.h"
#include "PhotologFormat.h"
#include "StartEvent.h"

#include <QSaveFile>

#include <cmath>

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

// Pending events run after photos 0, 10, 20, ...
constexpr int kPhotosBetweenEventRuns = 10;

} // namespace

PhotoTimeSource CurrentPhotoTimeSource() {
    // File times come from the file system alone, which any thread may ask.
    const bool fromExif = ExifReadDateProc != nullptr;
    return {fromExif ? PhotoTimeOrigin::ExifPlugin : PhotoTimeOrigin::FileTimesWithoutPlugin,
            [](const QString& path) { return PhotoTime(path); },
            !fromExif || ExifReadDateThreadSafe};
}

PhotoTimeSource AskedFileTimeSource() {
    return {PhotoTimeOrigin::FileTimesAsked,
            [](const QString& path) { return FileModificationTime(path); }, true};
}

void WritePhotologFile(const QString& path, const QStringList& lines) {
    QSaveFile file(path);
    const QByteArray bytes = PhotologFileBytes(lines);
    // Unbuffered, so that a short write (a full disk, a size limit) shows here and
    // the temporary file never replaces the earlier one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.commit())
        throw PhotologWriteError(QStringLiteral("Cannot write the photo log %1: %2")
                                     .arg(ToNativeSeparators(path), file.errorString())
                                     .toStdString());
}

OutputRun::OutputRun(const TriggerTable& table, OutputRunSettings settings, OutputRunView& view,
                     TextLookup lookup, PhotoTimeSource photoTimes)
    : table_(table), settings_(std::move(settings)), view_(view), lookup_(std::move(lookup)),
      photoTimes_(std::move(photoTimes)) {}

QString OutputRun::Text(const char* key) const {
    return LookedUp(lookup_, key);
}

int OutputRun::StartRow() const {
    const int counterColumn = CounterColumn(table_);
    if (const std::optional<int> row = StartEventRow(table_, counterColumn, settings_.startCounter))
        return *row;
    // Plus zero: a counter of -0.5 is shown as 0, not -0.
    const QString number = QString::number(std::trunc(settings_.startCounter) + 0.0, 'f', 0);
    const QString message = counterColumn >= 0 ? Text("No trigger event has the start counter:")
                                               : Text("No trigger event in the start row:");
    throw StartCounterError((message + QLatin1Char(' ') + number).toStdString());
}

OutputRunResult OutputRun::Execute() {
    result_ = {};
    noExifDate_ = false;
    const int startRow = StartRow();
    view_.ClearStopRequest();
    view_.ShowReport();
    ReportTidyUp tidyUp(view_);
    QStringList lines = PhotologHeaderLines(table_, settings_.switches, settings_.dataFormat,
                                            settings_.dataSeperator);
    view_.SetProgressPosition(0);

    const EventTimes events(table_, TimeColumnOf(table_));
    const std::int64_t differenceMs =
        events.At(startRow) - ToMilliseconds(photoTimes_.timeOf(settings_.photoPath));

    const QString folder = FolderOf(settings_.photoPath);
    view_.ClearMemo();
    const QString shownFolder = ToNativeSeparators(folder);
    ReportSettings(shownFolder, FromMilliseconds(differenceMs));
    view_.SetCaption(shownFolder);
    QStringList photos = ListPhotos(folder);
    result_.photoCount = static_cast<int>(photos.size());
    view_.AddMemoLine(QString::number(photos.size()) + QLatin1Char(' ') + Text("files found.\n"));
    view_.SetProgressMaximum(result_.photoCount);
    tidyUp.BeginWait();
    SortPhotoList(photos);
    view_.AddMemoLine(Text("Gathering data. Please wait... (Press ESC to abort)"));

    const std::optional<PhotoTimes> times = ReadPhotoTimes(photos, differenceMs);
    if (!times)
        return Stopped();
    KeepMatching(events, photos, times->correctedMs);
    ReportPhotos(times->taken, lines);
    result_.pairedCount = CountsOf(result_.matching).paired;
    // A stop that came while the report went out (a command line's output can
    // wait on its reader) still keeps the photo log from being written.
    if (view_.StopRequested())
        return Stopped();
    Finish(lines, result_.pairedCount);
    return result_;
}

OutputRunResult OutputRun::Stopped() {
    result_.stopped = true;
    view_.AddMemoLine(Text("STOPPED: User canceled operation"));
    return result_;
}

void OutputRun::ReportSettings(const QString& shownFolder, double difference) {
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

std::optional<OutputRun::PhotoTimes> OutputRun::ReadPhotoTimes(const QStringList& photos,
                                                               std::int64_t differenceMs) {
    PhotoTimesAhead ahead(photos, photoTimes_.timeOf,
                          photoTimes_.threadSafe ? PhotoTimesAhead::HelpersForThisMachine() : 0);
    PhotoTimes times;
    times.taken.reserve(static_cast<size_t>(photos.size()));
    times.correctedMs.reserve(static_cast<size_t>(photos.size()));
    for (qsizetype i = 0; i < photos.size(); ++i) {
        view_.StepProgress();
        times.taken.push_back(ahead.At(i));
        times.correctedMs.push_back(ToMilliseconds(times.taken.back()) + differenceMs);
        if (i % kPhotosBetweenEventRuns == 0)
            view_.ProcessPendingEvents();
        if (view_.StopRequested())
            return std::nullopt;
    }
    return times;
}

std::vector<int> OutputRun::PairedEvents(const std::vector<std::int64_t>& eventMs,
                                         const std::vector<std::int64_t>& photoMs) const {
    // With nothing switched on there is nothing to write, and no photo pairs.
    if (!WritesAnyColumn(table_, settings_.switches, settings_.dataSeperator))
        return std::vector<int>(photoMs.size(), PhotoPairing::kUnpaired);
    return PhotoPairing(eventMs, photoMs).EventOfPhoto();
}

void OutputRun::KeepMatching(const EventTimes& events, const QStringList& photos,
                             const std::vector<std::int64_t>& correctedMs) {
    RunMatching& matching = result_.matching;
    matching.eventMs = events.All();
    matching.photoMs = correctedMs;
    matching.photoNames.reserve(photos.size());
    for (const QString& path : photos)
        matching.photoNames << FileNameOf(path);
    matching.eventOfPhoto = PairedEvents(matching.eventMs, matching.photoMs);
}

void OutputRun::ReportPhotos(const std::vector<double>& takenTimes, QStringList& lines) {
    const RunMatching& matching = result_.matching;
    // Looked up at the first skipped photo, not for each: a lookup may search the
    // list of untranslated texts.
    QString fileSkipped;
    for (size_t i = 0; i < takenTimes.size(); ++i) {
        const QString& name = matching.photoNames[qsizetype(i)];
        const int event = matching.eventOfPhoto[i];
        QString memoLine =
            name + QStringLiteral(": ? ") + TimeDisplay(FromMilliseconds(matching.photoMs[i]));
        if (event == PhotoPairing::kUnpaired) {
            if (fileSkipped.isEmpty())
                fileSkipped = QLatin1Char(' ') + Text("File skipped:");
            memoLine += fileSkipped;
            if (HasNoExifDate(takenTimes[i])) {
                memoLine += QStringLiteral(" No EXIF date.");
                noExifDate_ = true;
            }
        } else {
            memoLine += QStringLiteral(" ok.");
            // Grid row 1 is the first event.
            lines << name + RowTail(table_, event + 1, settings_.switches, settings_.dataSeperator);
        }
        view_.AddMemoLine(memoLine);
    }
}

void OutputRun::Finish(const QStringList& lines, int pairedCount) {
    view_.AddMemoLine(QStringLiteral("------------------"));
    view_.AddMemoLine(GapLine(result_.matching, lookup_));
    view_.AddMemoLine(QString::number(pairedCount) + QStringLiteral(" of ") +
                      QString::number(table_.DataRowCount()) + QLatin1Char(' ') +
                      Text("matching files found ."));
    if (noExifDate_)
        view_.AddMemoLine(Text("ERROR while reading EXIF information!"));
    view_.AddMemoLine(Text("Writing output file") + QStringLiteral(" (") + settings_.outputName +
                      QStringLiteral(")..."));
    const QString path = PhotologFilePath(settings_.photoPath, settings_.outputName);
    WritePhotologFile(path, lines);
    result_.outputPath = path;
    view_.AddMemoLine(Text("Finished !"));
}
