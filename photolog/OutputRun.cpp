#include "OutputRun.h"

#include "DateTimeValue.h"
#include "ExifDll.h"
#include "PhotoFiles.h"
#include "PhotoPairing.h"
#include "PhotoPaths.h"
#include "PhotoTimesAhead.h"
#include "PhotologFormat.h"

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

double MillisecondsToValue(std::int64_t ms) {
    return static_cast<double>(ms) / static_cast<double>(kMillisecondsPerDay);
}

bool HasNoExifDate(double photoTime) {
    return std::trunc(photoTime) == kNoExifDate;
}

// Pending events run after photos 0, 10, 20, ...
constexpr int kPhotosBetweenEventRuns = 10;

} // namespace

PhotoTimeSource CurrentPhotoTimeSource() {
    // File times come from the file system alone, which any thread may ask.
    const bool fromExif = ExifReadDateProc != nullptr;
    return {fromExif, [](const QString& path) { return PhotoTime(path); },
            !fromExif || ExifReadDateThreadSafe};
}

void WritePhotologFile(const QString& path, const QStringList& lines) {
    QSaveFile file(path);
    const QByteArray bytes = PhotologFileBytes(lines);
    // Unbuffered, so that a short write (a full disk, a size limit) shows here and
    // the temporary file never replaces the earlier one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.commit())
        throw PhotologWriteError(QStringLiteral("Cannot write the photo log %1: %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
}

OutputRun::OutputRun(const TriggerTable& table, OutputRunSettings settings, OutputRunView& view,
                     TextLookup lookup, PhotoTimeSource photoTimes)
    : table_(table), settings_(std::move(settings)), view_(view), lookup_(std::move(lookup)),
      photoTimes_(std::move(photoTimes)) {}

QString OutputRun::Text(const char* key) const {
    const QString text = QString::fromUtf8(key);
    return lookup_ ? lookup_(text) : text;
}

OutputRunResult OutputRun::Execute() {
    result_ = {};
    noExifDate_ = false;
    view_.ClearStopRequest();
    view_.ShowReport();
    ReportTidyUp tidyUp(view_);
    QStringList lines = PhotologHeaderLines(table_, settings_.switches, settings_.dataFormat,
                                            settings_.dataSeperator);
    view_.SetProgressPosition(0);

    EventTimes times(table_, TimeColumnOf(table_));
    const std::int64_t differenceMs =
        times.At(settings_.startRow) - ToMilliseconds(photoTimes_.timeOf(settings_.photoPath));

    const QString folder = FolderOf(settings_.photoPath);
    view_.ClearMemo();
    ReportSettings(folder, MillisecondsToValue(differenceMs));
    view_.SetCaption(folder);
    QStringList photos = ListPhotos(folder);
    result_.photoCount = static_cast<int>(photos.size());
    view_.AddMemoLine(QString::number(photos.size()) + QLatin1Char(' ') + Text("files found.\n"));
    view_.SetProgressMaximum(result_.photoCount);
    tidyUp.BeginWait();
    SortPhotoList(photos);
    view_.AddMemoLine(Text("Gathering data. Please wait... (Press ESC to abort)"));

    PhotoPairing pairing(table_, times, settings_.switches, settings_.dataSeperator);
    PairPhotos(photos, differenceMs, pairing, lines);
    result_.pairedCount = pairing.PairedCount();
    if (view_.StopRequested()) {
        result_.stopped = true;
        view_.AddMemoLine(Text("STOPPED: User canceled operation"));
        return result_;
    }
    Finish(lines, pairing.PairedCount());
    return result_;
}

void OutputRun::ReportSettings(const QString& folder, double difference) {
    view_.AddMemoLine(Text("Using Path:") + QLatin1Char(' ') + folder);
    view_.AddMemoLine(photoTimes_.fromExif ? Text("Using EXIF time")
                                           : Text("Using file time (no EXIF.DLL found!)"));
    view_.AddMemoLine(Text("Time Difference:") + QLatin1Char(' ') + TimeDisplay(difference));
}

void OutputRun::PairPhotos(const QStringList& photos, std::int64_t differenceMs,
                           PhotoPairing& pairing, QStringList& lines) {
    PhotoTimesAhead photoTimes(photos, photoTimes_.timeOf,
                               photoTimes_.threadSafe ? PhotoTimesAhead::HelpersForThisMachine()
                                                      : 0);
    // Looked up at the first skipped photo, not for each: a lookup may search the
    // list of untranslated texts.
    QString fileSkipped;
    for (qsizetype i = 0; i < photos.size(); ++i) {
        view_.StepProgress();
        const QString& path = photos[i];
        const double photoTime = photoTimes.At(i);
        const std::int64_t correctedMs = ToMilliseconds(photoTime) + differenceMs;
        const QString name = FileNameOf(path);
        QString memoLine =
            name + QStringLiteral(": ? ") + TimeDisplay(MillisecondsToValue(correctedMs));
        const QString tail = pairing.Pair(correctedMs);
        if (tail.isEmpty()) {
            if (fileSkipped.isEmpty())
                fileSkipped = QLatin1Char(' ') + Text("File skipped:");
            memoLine += fileSkipped;
            if (HasNoExifDate(photoTime)) {
                memoLine += QStringLiteral(" No EXIF date.");
                noExifDate_ = true;
            }
        } else {
            memoLine += QStringLiteral(" ok.");
            lines << name + tail;
        }
        view_.AddMemoLine(memoLine);
        if (i % kPhotosBetweenEventRuns == 0)
            view_.ProcessPendingEvents();
        if (view_.StopRequested())
            break;
    }
}

void OutputRun::Finish(const QStringList& lines, int pairedCount) {
    view_.AddMemoLine(QStringLiteral("------------------"));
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
