#pragma once

#include "OutputRun.h"

#include <QByteArray>
#include <QStringEncoder>

#include <atomic>
#include <cstdio>

// The run's report on a console: memo lines on standard output, a progress bar
// on standard error when that is a terminal, and a stop flag that an interrupt
// handler sets.
class ConsoleRunView : public OutputRunView {
public:
    ConsoleRunView(const std::atomic<bool>& stopFlag, bool showMemo, bool showProgress);

    void ShowReport() override {}
    // Lines already written stay; the window clears its memo for a new run only.
    void ClearMemo() override {}
    void AddMemoLine(const QString& line) override;
    void SetCaption(const QString&) override {}
    void SetProgressPosition(int position) override;
    void SetProgressMaximum(int maximum) override;
    void StepProgress() override;
    void HideProgress() override;
    void BeginWait() override {}
    void EndWait() override {}
    void ProcessPendingEvents() override {}
    bool StopRequested() const override { return stopFlag_.load(); }
    // An interrupt that came before the run started still stops it.
    void ClearStopRequest() override {}

private:
    void DrawProgress();

    const std::atomic<bool>& stopFlag_;
    bool showMemo_;
    bool showProgress_;
    bool progressShown_ = false;
    int position_ = 0;
    int maximum_ = 0;
    int drawnWidth_ = -1;
    // Each line is encoded into the same buffer: thousands of lines go out in a run.
    QStringEncoder encoder_{QStringConverter::System, QStringConverter::Flag::Stateless};
    QByteArray lineBytes_;
};
