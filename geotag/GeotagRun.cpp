/*
 * Turns a run's photo-to-event matching into geotagged copies. A plan is made first from the
 * table: each photo gets either a skip reason or a copy job, and the jobs are handed to
 * CopiesAhead. One loop then walks the photos again, takes a finished copy for each one that has a
 * job, commits it and reports to the view. Nothing but order ties a job to its photo, so the plan
 * and the loop must go through the same names in the same sequence.
 */
#include "GeotagRun.h"

#include "ColumnNames.h"
#include "CopiesAhead.h"
#include "GeotagCopy.h"
#include "GeotagError.h"
#include "NumberFormat.h"
#include "PhotoPaths.h"
#include "TriggerTable.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A column of -1 yields nothing, so callers can pass the optional altitude and compass columns
// without checking them first.
std::optional<double> NumberAt(const TriggerTable& table, int column, int row) {
    if (column < 0)
        return std::nullopt;
    return ParseDouble(table.CellUtf8(column, row));
}

// The same folder under any name: links and "." resolved. A folder not made yet
// is none that exists.
bool IsSameFolder(const QString& a, const QString& b) {
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    // canonicalFilePath gives an empty string for a missing path; without the empty test, two
    // folders that do not exist would count as the same.
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

QString NoPositionsText(const TextLookup& lookup) {
    return LookedUp(lookup, "Cannot geotag: the log has no Longitude and Latitude columns.");
}

// What happens to each photo of the run, decided before any copy is written:
// the photos to copy become jobs for the copies' workers, in the run's order.
struct GeotagPlan {
    std::vector<const char*> skipReasons; // per photo; null: copied
    std::vector<CopyJob> jobs;
};

GeotagPlan PlanCopies(const TriggerTable& table, const GeotagColumns& columns,
                      const RunMatching& matching, const QString& folder) {
    GeotagPlan plan;
    for (qsizetype i = 0; i < matching.photoNames.size(); ++i) {
        // Needs an entry for every photo name; a negative one means the photo has no event.
        const int event = matching.eventOfPhoto[size_t(i)];
        // Grid row 1 is the first event.
        const std::optional<GpsFix> fix =
            event < 0 ? std::nullopt : FixOfRow(table, columns, event + 1);
        // Tested before the fix, because an unpaired photo has none either and would otherwise be
        // reported as lacking a position.
        if (event < 0)
            plan.skipReasons.push_back("File skipped: not paired");
        else if (!fix)
            plan.skipReasons.push_back("File skipped: no position in the log");
        else
            plan.skipReasons.push_back(nullptr);
        // Jobs can be fewer than photos: with the middle one of three unpaired, skipReasons has
        // three entries and jobs at most two.
        if (fix)
            plan.jobs.push_back({folder + matching.photoNames[i], *fix, matching.photoNames[i]});
    }
    return plan;
}

class GeotagPass {
public:
    GeotagPass(std::vector<CopyJob> jobs, const QString& targetFolder, OutputRunView& view,
               const TextLookup& lookup)
        : copies_(std::move(jobs), targetFolder), view_(view), lookup_(lookup) {}

    // True when the run goes on to the next photo.
    bool CopyPhoto(const QString& name, const char* skipReason) {
        // A skipped photo has no job, so TakeNext must not be called for it; doing so would use up
        // the copy of a later photo.
        if (skipReason != nullptr)
            return Skip(name, skipReason);
        try {
            const PendingCopy copy = copies_.TakeNext();
            copy.file->Commit();
            // Counted only after Commit has returned, so a GeotagError from either call above
            // leaves both counts as they were.
            ++result_.written;
            result_.hadGpsTags += copy.outcome.hadGpsTags ? 1 : 0;
            return true;
        } catch (const GeotagError& error) {
            const QString message = GeotagErrorText(error);
            view_.AddMemoLine(message);
            // Later faults reach the memo only; the result keeps the first.
            if (result_.fault.isEmpty())
                result_.fault = message;
            return !error.TargetFault();
        }
    }

    GeotagResult& Result() { return result_; }

private:
    bool Skip(const QString& name, const char* why) {
        view_.AddMemoLine(name + QStringLiteral(": ") + LookedUp(lookup_, why));
        return true;
    }

    CopiesAhead copies_;
    OutputRunView& view_;
    const TextLookup& lookup_;
    GeotagResult result_;
};

} // namespace

std::optional<GeotagColumns> GeotagColumnsOf(const TriggerTable& table) {
    GeotagColumns columns{table.FindColumn(kLongitudeColumn), table.FindColumn(kLatitudeColumn),
                          table.FindColumn(kGpsAltitudeColumn), table.FindColumn(kCompassColumn)};
    if (columns.longitude < 0 || columns.latitude < 0)
        return std::nullopt;
    return columns;
}

std::optional<GpsFix> FixOfRow(const TriggerTable& table, const GeotagColumns& columns, int row) {
    const std::optional<double> longitude = NumberAt(table, columns.longitude, row);
    const std::optional<double> latitude = NumberAt(table, columns.latitude, row);
    if (!longitude || !latitude || !IsLongitude(*longitude) || !IsLatitude(*latitude))
        return std::nullopt;
    // GpsFix starts with latitude while GeotagColumns starts with longitude; both values are
    // doubles, so a swap here would still compile.
    GpsFix fix{*latitude, *longitude, NumberAt(table, columns.altitude, row),
               NumberAt(table, columns.compass, row)};
    // An altitude of 2000000 m, say, exceeds the limit of 1e6 and is dropped, while the position
    // stays usable.
    if (fix.altitude && !IsAltitude(*fix.altitude))
        fix.altitude.reset();
    if (fix.heading && !IsHeading(*fix.heading))
        fix.heading.reset();
    return fix;
}

std::optional<QString> GeotagRefusal(const TriggerTable& table, const QString& photoFolder,
                                     const QString& targetFolder, const TextLookup& lookup) {
    if (!GeotagColumnsOf(table))
        return NoPositionsText(lookup);
    // GeotagPairedPhotos does not repeat this folder comparison, so it has to be asked for before
    // the run.
    if (targetFolder.isEmpty() || IsSameFolder(targetFolder, photoFolder))
        return LookedUp(lookup, "Geotagged copies need a folder other than the photo folder:") +
               QLatin1Char(' ') + ToNativeSeparators(targetFolder);
    return std::nullopt;
}

GeotagResult GeotagPairedPhotos(const TriggerTable& table, const RunMatching& matching,
                                const QString& photoFolder, const QString& targetFolder,
                                OutputRunView& view, const TextLookup& lookup) {
    const std::optional<GeotagColumns> columns = GeotagColumnsOf(table);
    GeotagResult refused;
    if (!columns) {
        refused.fault = NoPositionsText(lookup);
        return refused;
    }
    view.AddMemoLine(LookedUp(lookup, "Writing geotagged copies to:") + QLatin1Char(' ') +
                     ToNativeSeparators(targetFolder));
    if (!QDir().mkpath(targetFolder)) {
        refused.fault = LookedUp(lookup, "Cannot create the folder:") + QLatin1Char(' ') +
                        ToNativeSeparators(targetFolder);
        view.AddMemoLine(refused.fault);
        return refused;
    }
    view.ShowReport();
    view.SetProgressPosition(0);
    view.SetProgressMaximum(static_cast<int>(matching.photoNames.size()));
    const QString folder =
        photoFolder.endsWith(QLatin1Char('/')) ? photoFolder : photoFolder + QLatin1Char('/');
    GeotagPlan plan = PlanCopies(table, *columns, matching, folder);
    GeotagPass pass(std::move(plan.jobs), targetFolder, view, lookup);
    for (qsizetype i = 0; i < matching.photoNames.size(); ++i) {
        // Pending events run before the stop test, so that a stop requested through them takes
        // effect before the next copy.
        if (i % kPhotosBetweenEventRuns == 0)
            view.ProcessPendingEvents();
        if (view.StopRequested()) {
            pass.Result().stopped = true;
            view.AddMemoLine(LookedUp(lookup, "STOPPED: User canceled operation"));
            break;
        }
        view.StepProgress();
        // Leaving the loop early still reaches the summary, so copies already committed are
        // counted in it.
        if (!pass.CopyPhoto(matching.photoNames[i], plan.skipReasons[size_t(i)]))
            break;
    }
    view.HideProgress();
    GeotagResult& result = pass.Result();
    if (result.hadGpsTags > 0)
        view.AddMemoLine(
            LookedUp(lookup, "Photos whose own GPS tags the log's positions replaced:") +
            QLatin1Char(' ') + QString::number(result.hadGpsTags));
    view.AddMemoLine(LookedUp(lookup, "Geotagged copies written:") + QLatin1Char(' ') +
                     QString::number(result.written));
    return result;
}
