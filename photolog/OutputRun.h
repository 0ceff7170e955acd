#pragma once

#include "Matching.h"
#include "OtherCore.h"
#include "PhotoTimeSource.h"
#include "StartCheck.h"
#include "TriggerTable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// A run over photos lets pending events run after photos 0, 10, 20, ...: often
// enough for ESC, seldom enough to cost nothing.
constexpr int kPhotosBetweenEventRuns = 10;

// What an output run shows and asks while it goes: the window implements it, a
// command line or a test can too.
class OutputRunView {
public:
    virtual ~OutputRunView() = default;
    // Makes the memo and the progress bar visible.
    virtual void ShowReport() = 0;
    virtual void ClearMemo() = 0;
    virtual void AddMemoLine(const QString& line) = 0;
    virtual void SetCaption(const QString& caption) = 0;
    virtual void SetProgressPosition(int position) = 0;
    // Maximum and a step of 1.
    virtual void SetProgressMaximum(int maximum) = 0;
    virtual void StepProgress() = 0;
    virtual void HideProgress() = 0;
    // Shows the wait cursor, keeping the one shown before for EndWait.
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;
    // Lets pending window events run; that is when a stop request can arrive.
    virtual void ProcessPendingEvents() = 0;
    virtual bool StopRequested() const = 0;
    virtual void ClearStopRequest() = 0;
};

class EventTimes;
class PhotoFolderReading;

// What a run works from, read from the window when it starts.
struct OutputRunSettings {
    QString photoPath;       // the selected photo, a full path
    double startCounter = 1; // names the trigger event the selected photo was taken at
    QString outputName;      // the photo log's name in the photo folder
    QString logPath;         // the trigger log the table was read from
    QStringList logNotes;    // what reading it counted or chose, for the report
    int dataFormat = 0;
    int dataSeperator = 0;
    std::vector<bool> switches; // per column position: written or not
};

struct OutputRunResult {
    int photoCount = 0;
    int pairedCount = 0;
    bool stopped = false;
    QString outputPath;   // empty unless the photo log was written
    RunMatching matching; // filled when every photo was paired
    // Whether the start counter fits the photos; made when any photo paired.
    std::optional<StartCheck::Result> startCheck;
};

// A start counter that names no trigger event: the run does not start.
class StartCounterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A photo log name that is refused (PhotologNameProblem), or a selected photo
// without a capture time: the run does not start.
class RunRefusedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A photo log that cannot be written; the earlier one is left as it was.
class PhotologWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A run in which no photo paired: no photo log is written, and an earlier one
// stays as it was.
class NothingPairedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Only 2 of 32 photos paired with a trigger event: is the selected photo the
// one taken at counter 31?" when some but fewer than half of the photos paired.
std::optional<QString> FewPairedLine(const OutputRunResult& result, double startCounter,
                                     const TextLookup& lookup);

// A file-size limit ends a process by a signal at the write that crosses it;
// with the signal ignored, that write fails and WritePhotologFile says so. Each
// program calls it once at its start.
void IgnoreFileSizeSignal();

// Writes the bytes all at once through a temporary file in the same folder, so
// that a failed write never leaves a damaged or missing photo log behind.
void WritePhotologFile(const QString& path, const QByteArray& bytes);

// One output run: works out the clock difference, reads the times of every
// photo of the selected photo's folder, pairs them with the trigger events
// (PhotoPairing), reports in the view and writes the photo log unless stopped.
// Errors (a start counter that names no event, an unreadable time text, a file
// that cannot be written) are thrown after the view has been tidied up.
class OutputRun {
public:
    OutputRun(const TriggerTable& table, OutputRunSettings settings, OutputRunView& view,
              TextLookup lookup, PhotoTimeSource photoTimes = CurrentPhotoTimeSource());
    // A run that goes on with the reading of its photo folder the caller began
    // (and keeps until the run has ended); a reading of another folder or with
    // other photo times is not used.
    OutputRun(const TriggerTable& table, OutputRunSettings settings, OutputRunView& view,
              TextLookup lookup, PhotoTimeSource photoTimes, PhotoFolderReading* begun);

    OutputRunResult Execute();

private:
    QString Text(const char* key) const;
    QString PhotoTimeOriginLine() const;
    int StartRow() const;
    void RefuseABadPhotologName() const;
    // The selected photo's time; refuses the run when it has none, as every
    // pairing would be off.
    double SelectedPhotoTime() const;
    void ReportUnreadableNames(const QStringList& names);
    void ReportSettings(const QString& shownFolder, double difference);
    struct PhotoTimes {
        QString folder;                        // as FolderOf gives it
        QStringList names;                     // sorted
        std::vector<double> taken;             // as read: EXIF or file time
        std::vector<std::int64_t> correctedMs; // on the log's clock
    };
    // Lists the folder (or takes the reading the caller began, when it fits),
    // reports what was found and reads the photos' times; nothing when stopped.
    std::optional<PhotoTimes> ReadFolder(const QString& folder, std::int64_t differenceMs);
    // The folder's photos sorted, with their times; nothing when stopped.
    std::optional<PhotoTimes> ReadPhotoTimes(PhotoFolderReading& reading,
                                             std::int64_t differenceMs);
    // The photos that may pair: those whose rows can be written.
    std::vector<size_t> PairablePhotos(const QStringList& names) const;
    // Per photo: the index of its event, PhotoPairing::kUnpaired when it has none
    // or may not pair.
    static std::vector<int> PairedEvents(const std::vector<std::int64_t>& eventMs,
                                         const std::vector<std::int64_t>& photoMs,
                                         const std::vector<size_t>& pairable);
    // What the run paired, kept in the result; the report is made from it.
    void KeepMatching(const EventTimes& events, const PhotoTimes& times);
    // The start counter held against its neighbours (StartCheck); nothing when
    // the pairings to compare cannot be made.
    std::optional<StartCheck::Result> CheckStart(int startRow, double selectedTime,
                                                 const PhotoTimes& times) const;
    // The photo log: the header lines, then a row for each paired photo in the
    // photos' order.
    QByteArray PhotologContent(const QStringList& headerLines) const;
    void ReportPhotos(const PhotoTimes& times);
    // Why a photo gave no time.
    QString NoTimeReason(const QString& path) const;
    // Why a photo was not paired, or nothing to add.
    QString UnpairedReason(const QString& folder, const QString& name, double takenTime);
    // Writes the photo log and ends the report with the start check's outcome
    // (none: no check).
    void Finish(const QStringList& headerLines,
                WorkOffThisCore<std::optional<StartCheck::Result>>* startCheck);
    // Reports the stop; nothing is written.
    OutputRunResult Stopped();

    const TriggerTable& table_;
    OutputRunSettings settings_;
    OutputRunView& view_;
    TextLookup lookup_;
    PhotoTimeSource photoTimes_;
    PhotoFolderReading* begun_ = nullptr;
    bool noExifDate_ = false;
    OutputRunResult result_;
};
