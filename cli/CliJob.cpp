#include "CliJob.h"

#include "ColumnArrangement.h"
#include "ConsoleRunView.h"
#include "ExifDll.h"
#if defined(QUINDLE_CLI_FULL)
#include "GeotagRun.h"
#include "MatchingPlot.h"
#endif
#include "AnyTriggerLog.h"
#include "Multilang.h"
#include "OutputRun.h"
#include "PhotoPaths.h"
#include "TriggerLogReader.h"
#include "TriggerTable.h"

#include <QCoreApplication>
#include <QFileInfo>
#if defined(QUINDLE_CLI_FULL)
#include <QImageWriter>
#endif
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

void PrintError(const QString& message) {
    const QByteArray bytes = message.toLocal8Bit() + '\n';
    // The report so far comes first where both go to one file.
    std::fflush(stdout);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// A choice that cannot be carried out on this log, with the message to show.
struct BadInput {
    QString message;
};

// The layout's switches and separator, or what keeps it from being applied.
struct Layout {
    std::vector<bool> switches;
    int dataSeperator = Tabulator;
};

Layout ApplyLayout(TriggerTable& table, const CliOptions& options, TMultiLang& multiLang) {
    Layout layout;
    layout.switches.assign(static_cast<size_t>(table.ColCount()), false);
    const SetColumnSwitch setSwitch = [&layout](int position, bool on) {
        if (position >= 0 && position < static_cast<int>(layout.switches.size()))
            layout.switches[static_cast<size_t>(position)] = on;
    };
    if (options.dataFormat != UserDefined) {
        if (!HasRequiredColumns(table, options.dataFormat))
            throw BadInput{HeaderWarningText(options.dataFormat)};
        layout.dataSeperator = ApplyPreset(table, options.dataFormat, setSwitch);
        return layout;
    }
    // The columns become a stored arrangement: the named ones from the left,
    // switched on; every position after them switched off.
    std::vector<StoredColumn> stored;
    for (const QString& name : options.columns) {
        if (table.FindColumn(name) < 0)
            throw BadInput{multiLang.GetText(QStringLiteral("Unknown column:")) +
                           QStringLiteral(" ") + name};
        stored.push_back({name, true});
    }
    stored.resize(static_cast<size_t>(std::max<qsizetype>(table.ColCount(), stored.size())));
    RestoreUserFormat(table, stored, setSwitch);
    layout.dataSeperator = options.dataSeperator;
    return layout;
}

// The start counter as the window's spin box holds it: the first event's
// counter unless given, within the counters of the first and the last event.
double StartCounter(const TriggerTable& table, const CliOptions& options, TMultiLang& multiLang) {
    const EventCounterRange counters = CounterRangeOf(table);
    const double start = options.startCounter.value_or(counters.first);
    if (start < counters.Lowest() || start > counters.Highest())
        throw BadInput{multiLang.GetText(QStringLiteral("Start counter outside the log:")) +
                       QStringLiteral(" %1 (%2..%3)")
                           .arg(start)
                           .arg(counters.Lowest())
                           .arg(counters.Highest())};
    return start;
}

TextLookup LookupOf(TMultiLang& multiLang) {
    return [&multiLang](const QString& text) { return multiLang.GetText(text); };
}

// A log that records several cameras, run without a camera named or with one
// it does not record: a usage error, with the cameras it has.
struct CameraNotChosen {
    QString message;
};

CameraChoice CliCameraChoice(const CliOptions& options, TMultiLang& multiLang) {
    return [&options,
            &multiLang](const std::vector<CameraInstance>& cameras) -> std::optional<int> {
        const auto named = [&options](const CameraInstance& camera) {
            return options.camera == camera.instance;
        };
        if (options.camera && std::any_of(cameras.begin(), cameras.end(), named))
            return options.camera;
        QStringList listed;
        for (const CameraInstance& camera : cameras)
            listed << multiLang.GetText(QStringLiteral("Camera %1 (%2 events)"))
                          .arg(camera.instance)
                          .arg(camera.events);
        const QString key =
            options.camera
                ? QStringLiteral("The log records no such camera. Choose one with --camera N:")
                : QStringLiteral("The log records several cameras. Choose one with --camera N:");
        throw CameraNotChosen{multiLang.GetText(key) + QLatin1Char(' ') +
                              listed.join(QStringLiteral(", "))};
    };
}

// Ctrl-C stops the reading too (TriggerLogStopped). Returns what the reading
// counted, for the report.
QStringList LoadLog(TriggerTable& table, const CliOptions& options, TMultiLang& multiLang,
                    const std::atomic<bool>& stopFlag) {
    TriggerLogParse parse;
    try {
        parse = ReadAnyTriggerLogFile(
            options.logPath, [&stopFlag] { return stopFlag.load(); },
            CliCameraChoice(options, multiLang));
    } catch (const TriggerLogFileError& error) {
        throw BadInput{error.Text(LookupOf(multiLang))};
    }
    // The window's message, then where the reader found the fault.
    if (!parse.table)
        throw BadInput{multiLang.GetText(QStringLiteral("Unexpected fileformat!")) +
                       QLatin1Char('\n') + ProblemText(parse, LookupOf(multiLang))};
    table.ReplaceData(std::move(*parse.table));
    return NoteTexts(parse.notes, LookupOf(multiLang));
}

// The program's own texts are English, which needs no file.
void ReportAnUnusableLanguage(const CliOptions& options, const TMultiLang& multiLang) {
    if (options.language.isEmpty() || multiLang.HasLanguageFile() ||
        multiLang.LanguageCode() == QLatin1String("EN"))
        return;
    // Said in English: there is no file to say it in the language asked for.
    PrintError(QStringLiteral("No language file for \"%1\": the messages are in English.")
                   .arg(options.language));
}

// The progress bar is drawn only for a person watching.
bool StderrIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) == 1;
#endif
}

OutputRunResult RunOutput(const TriggerTable& table, const CliOptions& options,
                          const Layout& layout, double startCounter, const QStringList& logNotes,
                          TMultiLang& multiLang, OutputRunView& view, PhotoFolderReading* begun) {
    OutputRunSettings settings;
    settings.photoPath = AbsolutePhotoPath(options);
    settings.startCounter = startCounter;
    settings.outputName = options.outputName;
    settings.logPath = options.logPath;
    settings.logNotes = logNotes;
    settings.dataFormat = options.dataFormat;
    settings.dataSeperator = layout.dataSeperator;
    settings.switches = layout.switches;
    OutputRun run(table, std::move(settings), view, LookupOf(multiLang),
                  ChosenPhotoTimeSource(options), begun);
    return run.Execute();
}

#if defined(QUINDLE_CLI_FULL)
// The picture as a PNG, written whole or not at all; the reason when it cannot be.
std::optional<QString> WritePicture(const QString& path, const QImage& picture) {
    QSaveFile file(path);
    QImageWriter writer(&file, "png");
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!writer.write(picture))
        return writer.errorString();
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

void DrawMatching(const CliOptions& options, const TriggerTable& table,
                  const OutputRunResult& result, TMultiLang& multiLang) {
    const MatchingPlot plot(result.matching, EventPositions(table), LookupOf(multiLang),
                            result.startCheck);
    if (const std::optional<QString> problem =
            WritePicture(options.plotPath, plot.Render(QSize(1600, 1000))))
        throw BadInput{multiLang.GetText(QStringLiteral("Cannot write the picture:")) +
                       QStringLiteral(" %1 (%2). ").arg(options.plotPath, *problem) +
                       multiLang.GetText(QStringLiteral("The photo log was written."))};
}

QString GeotagFolder(const CliOptions& options) {
    return QFileInfo(options.geotagFolder).absoluteFilePath();
}

// Refused before anything is written.
void CheckGeotagging(const TriggerTable& table, const CliOptions& options, TMultiLang& multiLang) {
    if (options.geotagFolder.isEmpty())
        return;
    if (const std::optional<QString> refusal =
            GeotagRefusal(table, FolderOf(AbsolutePhotoPath(options)), GeotagFolder(options),
                          LookupOf(multiLang)))
        throw BadInput{*refusal};
}

// False when stopped.
bool Geotag(const TriggerTable& table, const CliOptions& options, const OutputRunResult& result,
            TMultiLang& multiLang, OutputRunView& view) {
    const GeotagResult geotag =
        GeotagPairedPhotos(table, result.matching, FolderOf(AbsolutePhotoPath(options)),
                           GeotagFolder(options), view, LookupOf(multiLang));
    if (!geotag.fault.isEmpty())
        throw BadInput{geotag.fault + QLatin1Char(' ') +
                       multiLang.GetText(QStringLiteral("The photo log was written."))};
    return !geotag.stopped;
}
#endif

} // namespace

CliExitStatus RunCliJob(const CliOptions& options, const std::atomic<bool>& stopFlag) {
    RunPreparation preparation(options);
    return RunCliJob(options, preparation, stopFlag);
}

CliExitStatus RunCliJob(const CliOptions& options, RunPreparation& preparation,
                        const std::atomic<bool>& stopFlag) {
    // File times are used when the plugin is not in use, so it is not loaded. It
    // loads here, while the photo folder is listed: this thread has the time.
    if (!options.fileTime)
        LoadExifLibrary(QCoreApplication::applicationDirPath(), PrintError);
    preparation.PluginLoaded();
    TMultiLang multiLang(nullptr);
    // A batch run leaves no files beside the program, neither an empty language
    // file nor the log; translators collect the untranslated texts with the
    // window, which shows the same texts.
    multiLang.SetWriteLog(false);
    multiLang.SetCreateMissingFile(false);
    if (!options.language.isEmpty())
        multiLang.SetForceLang(ToAnsi(options.language));
    multiLang.OpenFiles();
    ReportAnUnusableLanguage(options, multiLang);
    try {
        // A photo that is there but cannot be used is refused by the run, with why.
        if (!QFileInfo::exists(options.photoPath))
            throw BadInput{multiLang.GetText(QStringLiteral("Photo not found:")) +
                           QStringLiteral(" ") + options.photoPath};
        TriggerTable table;
        const QStringList logNotes = LoadLog(table, options, multiLang, stopFlag);
        // Counters are read as loaded, before the layout moves the columns.
        const double startCounter = StartCounter(table, options, multiLang);
        const Layout layout = ApplyLayout(table, options, multiLang);
#if defined(QUINDLE_CLI_FULL)
        CheckGeotagging(table, options, multiLang);
#endif
        PhotoFolderReading* const begun = preparation.Ready();
        ConsoleRunView view(stopFlag, !options.quiet, StderrIsTerminal());
        const OutputRunResult result =
            RunOutput(table, options, layout, startCounter, logNotes, multiLang, view, begun);
        if (result.stopped)
            return kExitInterrupted;
        if (const std::optional<QString> few =
                FewPairedLine(result, startCounter, LookupOf(multiLang)))
            PrintError(*few);
        // The photo log keeps the user's counter; a better one is only advised.
        if (result.startCheck && result.startCheck->SuggestedCounter())
            PrintError(StartCheckAdvice(*result.startCheck, LookupOf(multiLang)));
#if defined(QUINDLE_CLI_FULL)
        if (!options.plotPath.isEmpty())
            DrawMatching(options, table, result, multiLang);
        if (!options.geotagFolder.isEmpty() && !Geotag(table, options, result, multiLang, view))
            return kExitInterrupted;
#endif
        return kExitWritten;
    } catch (const TriggerLogStopped&) {
        PrintError(multiLang.GetText(QStringLiteral("STOPPED: User canceled operation")));
        return kExitInterrupted;
    } catch (const BadInput& bad) {
        PrintError(bad.message);
    } catch (const CameraNotChosen& notChosen) {
        PrintError(notChosen.message);
        return kExitUsage;
    } catch (const std::exception& error) {
        PrintError(QString::fromUtf8(error.what()));
    }
    return kExitBadInput;
}
