// The output run on a 2,000-photo flight: in the offscreen window (memo and
// progress bar), and as the command line runs it.

#include "BenchInputs.h"
#include "CliJob.h"
#include "Components.h"
#include "Seams.h"
#include "UMain.h"

#include <QApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

namespace {

constexpr int kPhotos = 2000;

// The window with the flight's log read and its first photo chosen, as a user
// leaves it before clicking "Create Output file...".
class ReadyWindow {
public:
    explicit ReadyWindow(const BenchFlight& flight) {
        SetMessageBoxHandler([this](const MessageBoxRequest&) { ++messages_; });
        window_ = std::make_unique<TFMain>();
        window_->show();
        QCoreApplication::processEvents();
        Choose(window_->TabReadFile, window_->RzButton1, flight.logPath);
        Choose(window_->TabSelectPhoto, window_->RzButton2, flight.photoPaths.first());
        window_->JvPageControl1->SetActivePage(window_->TabCreateOutput);
        QCoreApplication::processEvents();
    }
    ~ReadyWindow() {
        window_.reset();
        SetMessageBoxHandler({});
        SetFileDialogHandler({});
    }

    TFMain& Window() { return *window_; }
    int Messages() const { return messages_; }

private:
    void Choose(TTabSheet* page, QAbstractButton* button, const QString& path) {
        SetFileDialogHandler([path](QWidget*, const TOpenDialog&) { return path; });
        window_->JvPageControl1->SetActivePage(page);
        button->click();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TFMain> window_;
    int messages_ = 0;
};

void BM_OutputRunInWindow(benchmark::State& state) {
    const BenchFlight flight = BenchFlightOf(kPhotos);
    ReadyWindow ready(flight);
    for (auto _ : state) {
        ready.Window().BCreateOutputFile->click();
        QCoreApplication::processEvents();
    }
    if (ready.Messages() > 0)
        state.SkipWithError("the window showed a message");
    state.counters["photos"] = static_cast<double>(flight.photoPaths.size());
    state.SetItemsProcessed(state.iterations() * flight.photoPaths.size());
}
BENCHMARK(BM_OutputRunInWindow)->Unit(benchmark::kMillisecond);

// The whole command-line job but the process: language, plugin, log, layout,
// run and report.
void BM_OutputRunCommandLine(benchmark::State& state) {
    const BenchFlight flight = BenchFlightOf(kPhotos);
    CliOptions options;
    options.logPath = flight.logPath;
    options.photoPath = flight.photoPaths.first();
    options.quiet = true; // the report would mix with the benchmark's own output
    const std::atomic<bool> stop{false};
    for (auto _ : state) {
        if (RunCliJob(options, stop) != kExitWritten)
            state.SkipWithError("the command line wrote no photo log");
    }
    state.counters["photos"] = static_cast<double>(flight.photoPaths.size());
    state.SetItemsProcessed(state.iterations() * flight.photoPaths.size());
}
BENCHMARK(BM_OutputRunCommandLine)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's settings go to a test store, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
