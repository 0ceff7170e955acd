// The output run's window side: the create button and the EXIF plugin's loading.

#include "UMain.h"

#include "ExifDll.h"
#include "Multilang.h"
#include "OutputRun.h"
#include "PhotoPairing.h"
#include "Seams.h"

#include <QApplication>
#include <QCoreApplication>

namespace {

// The run's report in the window: memo, progress bar, caption, wait cursor and
// the ESC flag.
class WindowRunView : public OutputRunView {
public:
    explicit WindowRunView(TFMain& window) : window_(window) {}

    void ShowReport() override {
        window_.MInfo->show();
        window_.ProgressBar->show();
    }
    void ClearMemo() override { window_.MInfo->clear(); }
    void AddMemoLine(const QString& line) override { window_.MInfo->AddLine(line); }
    void SetCaption(const QString& caption) override { window_.setWindowTitle(caption); }
    void SetProgressPosition(int position) override { window_.ProgressBar->setValue(position); }
    void SetProgressMaximum(int maximum) override {
        window_.ProgressBar->setMaximum(maximum);
        window_.ProgressBar->SetStep(1);
    }
    void StepProgress() override { window_.ProgressBar->StepIt(); }
    void HideProgress() override { window_.ProgressBar->hide(); }
    // The override cursor stack keeps the cursor shown before.
    void BeginWait() override { QApplication::setOverrideCursor(Qt::WaitCursor); }
    void EndWait() override { QApplication::restoreOverrideCursor(); }
    void ProcessPendingEvents() override { QCoreApplication::processEvents(); }
    bool StopRequested() const override { return ::StopRequested != 0; }
    void ClearStopRequest() override { ::StopRequested = 0; }

private:
    TFMain& window_;
};

// Marks a run as going for its lifetime.
class RunActiveScope {
public:
    explicit RunActiveScope(bool& active) : active_(active) { active_ = true; }
    RunActiveScope(const RunActiveScope&) = delete;
    RunActiveScope& operator=(const RunActiveScope&) = delete;
    ~RunActiveScope() { active_ = false; }

private:
    bool& active_;
};

} // namespace

void TFMain::BCreateOutputFileClick() {
    // A click that arrives while pending events run inside a run is ignored.
    if (outputRunActive_)
        return;
    RunActiveScope active(outputRunActive_);
    OutputRunSettings settings;
    settings.photoPath = EPhotoFilename->text();
    settings.startRow = StartRowOfCounter(EFirstPosition->value());
    settings.outputName = EOutputName->text();
    settings.dataFormat = CBDataFormat->currentIndex();
    settings.dataSeperator = CBSeperator->currentIndex();
    settings.switches = ColumnSwitchStates();
    WindowRunView view(*this);
    OutputRun run(*table_, std::move(settings), view,
                  [this](const QString& text) { return MultiLang->GetText(text); });
    run.Execute();
}

void TFMain::LoadExifDll() {
    LoadExifLibrary(QCoreApplication::applicationDirPath(),
                    [this](const QString& message) { ShowMessageBox(this, message); });
}
