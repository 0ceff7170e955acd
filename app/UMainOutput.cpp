// The output run's window side: the create button and the EXIF plugin's loading.

#include "UMain.h"

#include "ExifDll.h"
#include "GeotagRun.h"
#include "Multilang.h"
#include "OutputOptions.h"
#include "OutputRun.h"
#include "PhotoPaths.h"
#include "Seams.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The run's report in the window: memo, progress bar, caption, wait cursor and
// the ESC flag. Memo lines and progress steps reach the widgets in batches: when
// pending events run (the only time the window can show them), at most every
// few hundredths of a second, and when the run ends. Repainting memo, scroll bars
// and progress bar every tenth photo cost many times more than the photos.
// Nothing is repainted before the run has lasted that long: a run of thousands
// of photos from the page cache ends sooner than a repaint of the window
// takes, and its end is shown at once.
class WindowRunView : public OutputRunView {
public:
    explicit WindowRunView(TFMain& window) : window_(window) {
        window_.setUpdatesEnabled(false);
        sinceStart_.start();
    }
    WindowRunView(const WindowRunView&) = delete;
    WindowRunView& operator=(const WindowRunView&) = delete;
    // A run that ends in an error leaves its lines shown before the message.
    ~WindowRunView() override {
        Flush();
        window_.setUpdatesEnabled(true);
    }

    void ShowReport() override {
        window_.MInfo->show();
        window_.ProgressBar->show();
    }
    void ClearMemo() override {
        pendingLines_.clear();
        window_.MInfo->clear();
    }
    void AddMemoLine(const QString& line) override { pendingLines_ << line; }
    void SetCaption(const QString& caption) override { window_.setWindowTitle(caption); }
    void SetProgressPosition(int position) override {
        pendingSteps_ = 0;
        window_.ProgressBar->setValue(position);
    }
    void SetProgressMaximum(int maximum) override {
        Flush();
        window_.ProgressBar->setMaximum(maximum);
        window_.ProgressBar->SetStep(1);
    }
    void StepProgress() override { ++pendingSteps_; }
    void HideProgress() override {
        Flush();
        window_.ProgressBar->hide();
    }
    // The override cursor stack keeps the cursor shown before.
    void BeginWait() override { QApplication::setOverrideCursor(Qt::WaitCursor); }
    void EndWait() override {
        Flush();
        QApplication::restoreOverrideCursor();
    }
    void ProcessPendingEvents() override {
        if (!window_.updatesEnabled() && sinceStart_.elapsed() >= kShowEveryMs)
            window_.setUpdatesEnabled(true);
        if (!sinceShown_.isValid() || sinceShown_.elapsed() >= kShowEveryMs) {
            Flush();
            sinceShown_.start();
        }
        QCoreApplication::processEvents();
    }
    bool StopRequested() const override { return ::StopRequested != 0; }
    void ClearStopRequest() override { ::StopRequested = 0; }

private:
    void Flush() {
        if (!pendingLines_.isEmpty()) {
            // One append of many lines lays the memo out once; the lines are
            // the same as appended one by one.
            window_.MInfo->AddLine(pendingLines_.join(QLatin1Char('\n')));
            pendingLines_.clear();
        }
        if (pendingSteps_ > 0) {
            window_.ProgressBar->StepIt(pendingSteps_);
            pendingSteps_ = 0;
        }
    }

    // Often enough for the eye to see a steady flow.
    static constexpr qint64 kShowEveryMs = 40;

    TFMain& window_;
    QElapsedTimer sinceStart_;
    QElapsedTimer sinceShown_;
    QStringList pendingLines_;
    int pendingSteps_ = 0;
};

// The folder of a photo path as shown or typed.
QString PhotoFolderOf(const QString& shownPhotoPath) {
    return FolderOf(FromNativeSeparators(shownPhotoPath));
}

// "geotagged" inside the photo's folder; empty while no photo is chosen.
QString DefaultGeotagFolder(const QString& shownPhotoPath) {
    const QString photoFolder = PhotoFolderOf(shownPhotoPath);
    return photoFolder.isEmpty() ? QString() : photoFolder + QStringLiteral("geotagged");
}

} // namespace

namespace {

// Greyed out while a run lets window events run between its photos, and as
// they were afterwards: a control that changed the table, the layout, the
// counter or the photo then would give the photo log two states at once.
class ControlsHeldDuringRun {
public:
    explicit ControlsHeldDuringRun(const std::vector<QWidget*>& controls) {
        for (QWidget* control : controls) {
            held_.push_back({control, control->testAttribute(Qt::WA_ForceDisabled)});
            control->setEnabled(false);
        }
    }
    ControlsHeldDuringRun(const ControlsHeldDuringRun&) = delete;
    ControlsHeldDuringRun& operator=(const ControlsHeldDuringRun&) = delete;
    ~ControlsHeldDuringRun() {
        for (const auto& [control, wasDisabled] : held_)
            if (control)
                control->setEnabled(!wasDisabled);
    }

private:
    std::vector<std::pair<QPointer<QWidget>, bool>> held_;
};

} // namespace

std::vector<QWidget*> TFMain::ControlsThatChangeARun() const {
    std::vector<QWidget*> controls{RzButton1,    RzButton2,     EPhotoFilename, EOutputName,
                                   CBDataFormat, CBSeperator,   EFirstPosition, Grid,
                                   CBGeotag,     EGeotagFolder, BGeotagFolder};
    for (QCheckBox* box : ColumnCheckBoxes)
        if (box != nullptr)
            controls.push_back(box);
    return controls;
}

void TFMain::BCreateOutputFileClick() {
    // A click that arrives while pending events run inside a run is ignored.
    if (outputRunActive_)
        return;
    std::optional<StartCheck::Result> check;
    {
        const QScopedValueRollback<bool> active(outputRunActive_, true);
        const ControlsHeldDuringRun held(ControlsThatChangeARun());
        check = RunOutputFile();
    }
    if (check && TakeBetterCounter(*check))
        BCreateOutputFileClick();
}

bool TFMain::TakeBetterCounter(const StartCheck::Result& check) {
    const std::optional<int> counter = check.SuggestedCounter();
    if (!counter)
        return false;
    const TextLookup lookup = Lookup();
    const QString text =
        LookedUp(lookup, "The photos fit counter %1 better than the start counter %2 (%3).")
            .arg(*counter)
            .arg(check.Named().counter)
            .arg(StartCheckEvidence(check, lookup));
    const QStringList answers{LookedUp(lookup, "Use counter %1").arg(*counter),
                              LookedUp(lookup, "Keep")};
    if (ShowChoiceBox(this, text, answers) != 0)
        return false;
    EFirstPosition->setValue(*counter);
    return true;
}

std::optional<StartCheck::Result> TFMain::RunOutputFile() {
    OutputRunSettings settings;
    // The user may have typed the path.
    settings.photoPath = FromNativeSeparators(EPhotoFilename->text());
    settings.startCounter = EFirstPosition->value();
    settings.outputName = EOutputName->text();
    settings.logPath = logPath_;
    settings.logNotes = NoteTexts(logNotes_, Lookup());
    settings.dataFormat = CBDataFormat->currentIndex();
    settings.dataSeperator = CBSeperator->currentIndex();
    settings.switches = ColumnSwitchStates();
    ShowMatching(nullptr);
    const TextLookup lookup = Lookup();
    // A layout of its own with no column would replace the photo log with its
    // header lines alone.
    if (settings.dataFormat == UserDefined &&
        std::none_of(settings.switches.begin(), settings.switches.end(),
                     [](bool on) { return on; })) {
        ShowMessageBox(this, LookedUp(lookup, "No column is switched on: switch on the columns "
                                              "to write on the \"Change Output options\" page."));
        return std::nullopt;
    }
    if (CBGeotag->isChecked())
        if (const std::optional<QString> refusal =
                GeotagRefusal(*table_, FolderOf(settings.photoPath), GeotagFolder(), lookup)) {
            ShowMessageBox(this, *refusal);
            return std::nullopt;
        }
    OutputRunResult result;
    {
        WindowRunView view(*this);
        result = OutputRun(*table_, std::move(settings), view, lookup).Execute();
    }
    if (!result.stopped && CBGeotag->isChecked())
        GeotagPhotos(result, lookup);
    // Drawn only when asked for; the positions are read now, while the table is
    // the run's.
    if (result.stopped)
        return std::nullopt;
    ShowMatching(std::make_shared<const MatchingPlot>(
        std::move(result.matching), EventPositions(*table_), lookup, result.startCheck));
    return result.startCheck;
}

QString TFMain::GeotagFolder() const {
    const QString typed = EGeotagFolder->text().trimmed();
    return typed.isEmpty() ? DefaultGeotagFolder(EPhotoFilename->text())
                           : FromNativeSeparators(typed);
}

void TFMain::ShowDefaultGeotagFolder() {
    EGeotagFolder->setPlaceholderText(
        ToNativeSeparators(DefaultGeotagFolder(EPhotoFilename->text())));
}

void TFMain::GeotagPhotos(const OutputRunResult& result, const TextLookup& lookup) {
    GeotagResult geotag;
    {
        WindowRunView view(*this);
        geotag = GeotagPairedPhotos(*table_, result.matching, PhotoFolderOf(EPhotoFilename->text()),
                                    GeotagFolder(), view, lookup);
    }
    if (!geotag.fault.isEmpty())
        ShowMessageBox(this, geotag.fault + QLatin1Char(' ') +
                                 MultiLang->GetText(QStringLiteral("The photo log was written.")));
}

void TFMain::BGeotagFolderClick() {
    GeotagFolderDialog->InitialDir = ToNativeSeparators(GeotagFolder());
    if (!GeotagFolderDialog->Execute(this))
        return;
    EGeotagFolder->setText(ToNativeSeparators(GeotagFolderDialog->FileName));
    CBGeotag->setChecked(true);
}

void TFMain::ShowMatching(std::shared_ptr<const MatchingPlot> plot) {
    if (matchingWindow_)
        matchingWindow_->close();
    matchingPlot_ = std::move(plot);
    BCheckMatching->setVisible(matchingPlot_ != nullptr);
    LGap->setVisible(matchingPlot_ != nullptr);
    if (matchingPlot_)
        LGap->SetCaption(matchingPlot_->GapText());
}

void TFMain::BCheckMatchingClick() {
    if (!matchingPlot_)
        return;
    if (!matchingWindow_) {
        matchingWindow_ = new TMatchingWindow(
            matchingPlot_, MultiLang->GetText(QStringLiteral("Check matching")), this);
        matchingWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    matchingWindow_->show();
    matchingWindow_->raise();
    matchingWindow_->activateWindow();
}

void TFMain::LoadExifDll() {
    LoadExifLibrary(QCoreApplication::applicationDirPath(),
                    [this](const QString& message) { ShowMessageBox(this, message); });
}
