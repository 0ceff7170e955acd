#pragma once

#include "OutputRun.h"
#include "SampleFlight.h"
#include "TestSupport.h"
#include "TriggerTable.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// Records what an output run shows; a stop request can be made to arrive at a
// chosen pending-events call.
class RecordingView : public OutputRunView {
public:
    QStringList memo;
    QString caption;
    bool reportShown = false;
    bool progressHidden = false;
    int progressPosition = -1;
    int progressMaximum = -1;
    int steps = 0;
    int waitDepth = 0;
    int waits = 0;
    int eventRuns = 0;
    int stopAtEventRun = 0; // the n-th pending-events call sets the stop flag; 0: never
    bool stop = false;

    void ShowReport() override { reportShown = true; }
    void ClearMemo() override { memo.clear(); }
    void AddMemoLine(const QString& line) override { memo << line; }
    void SetCaption(const QString& text) override { caption = text; }
    void SetProgressPosition(int position) override { progressPosition = position; }
    void SetProgressMaximum(int maximum) override { progressMaximum = maximum; }
    void StepProgress() override { ++steps; }
    void HideProgress() override { progressHidden = true; }
    void BeginWait() override {
        ++waitDepth;
        ++waits;
    }
    void EndWait() override { --waitDepth; }
    void ProcessPendingEvents() override {
        if (++eventRuns == stopAtEventRun)
            stop = true;
    }
    bool StopRequested() const override { return stop; }
    void ClearStopRequest() override { stop = false; }
};

// A sample flight on disk with its trigger table loaded.
class FlightFixture {
public:
    explicit FlightFixture(const SampleFlightPlan& plan);

    SampleFlight flight;
    TriggerTable table;
    QTemporaryDir dir;

    // Settings for a run from the photo of the given event, layout Agisoft,
    // tab separator, the columns Time, Longitude and Latitude switched on.
    OutputRunSettings SettingsFrom(int photoIndex) const;
    QString PhotologPath() const { return PhotologPathOf(flight.photoFolder); }
};
