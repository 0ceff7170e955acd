// Pairing, the whole output run and the EXIF plugin, on made-up flights.

#include "BenchInputs.h"
#include "DateTimeValue.h"
#include "EventTime.h"
#include "ExifDll.h"
#include "OutputRun.h"
#include "PhotoPairing.h"
#include "SampleFlight.h"
#include "StartCheck.h"
#include "TriggerLogReader.h"
#include "TriggerTable.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace {

// A table of count events the given seconds apart, as the log reader leaves it.
std::unique_ptr<TriggerTable> EventTable(int count, int secondsBetweenEvents) {
    std::vector<QDateTime> times;
    const QDateTime first(QDate(2016, 5, 12), QTime(10, 0));
    for (int i = 0; i < count; ++i)
        times.push_back(first.addSecs(qint64(i) * secondsBetweenEvents));
    // The events go through log text and the parser rather than straight into a table, so the
    // columns and time texts are those a real log gives.
    TriggerLogParse parse = ParseTriggerLog(TriggerLogText(times).toStdString());
    auto table = std::make_unique<TriggerTable>();
    table->ReplaceData(std::move(*parse.table));
    return table;
}

// One photo per event, a few hundred milliseconds off in either direction, a
// missed trigger every 100 events and an extra photo every 100 photos.
std::vector<std::int64_t> PhotoTimes(const TriggerTable& table) {
    const EventTimes times(table, TimeColumnOf(table));
    std::vector<std::int64_t> photos;
    // Row 0 holds the headings, so events count from row 1.
    for (int row = 1; row <= times.EventCount(); ++row) {
        // Rows 50, 150, 250 and so on get no photo.
        if (row % 100 == 50)
            continue;
        // The offset runs from -400 to 899 ms: row 1 gives 119 - 400 = -281 ms, row 2 gives -162
        // ms. The product is an int and would overflow above 271,181 rows; the largest table here
        // has 100,000.
        photos.push_back(times.At(row) + (row * 7919) % 1300 - 400);
        // Rows 100, 200 and so on get a second photo. Together with the missed ones, 10,000 events
        // again give 10,000 photos.
        if (row % 100 == 0)
            photos.push_back(times.At(row) + 1500);
    }
    return photos;
}

// A run's pairing: every event's time text converted, then the photos paired.
void BM_PairingOf(benchmark::State& state, int secondsBetweenEvents) {
    // Table and photo times are made outside the timed loop; only the conversion of the time texts
    // and the pairing are measured.
    const auto table = EventTable(static_cast<int>(state.range(0)), secondsBetweenEvents);
    const std::vector<std::int64_t> photos = PhotoTimes(*table);
    int paired = 0;
    for (auto _ : state) {
        const EventTimes times(*table, TimeColumnOf(*table));
        // Carried out of the loop for the report, where a changed count shows that the pairing
        // itself changed and not just its speed.
        paired = PhotoPairing(times.All(), photos).PairedCount();
    }
    state.counters["photos"] = static_cast<double>(photos.size());
    state.counters["paired"] = paired;
    // Makes the report give photos per second, which can be compared between the sizes.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(photos.size()));
}

void BM_Pairing(benchmark::State& state) {
    BM_PairingOf(state, 3);
}
BENCHMARK(BM_Pairing)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Triggers a second apart: up to five events in reach of each photo.
void BM_PairingOneSecond(benchmark::State& state) {
    BM_PairingOf(state, 1);
}
BENCHMARK(BM_PairingOneSecond)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The same pairing, then the start counter check as a run makes it: four more
// pairings, with the log's positions (the photos have none).
void BM_PairingAndStartCheckOneSecond(benchmark::State& state) {
    const auto table = EventTable(static_cast<int>(state.range(0)), 1);
    const std::vector<std::int64_t> photos = PhotoTimes(*table);
    // The row must exist and have a photo: with 100,000 events it does, as only rows ending in 50
    // go without one.
    const int startRow = 50'000;
    StartCheck::Verdict verdict{};
    for (auto _ : state) {
        const EventTimes times(*table, TimeColumnOf(*table));
        StartCheck::Flight flight;
        flight.eventMs = times.All();
        flight.takenMs = photos;
        // Photo times are on the log's clock already: the named event's offset is 0.
        flight.selectedMs = times.At(startRow);
        // The check counts events from 0 and the table from 1 below its headings, so row 50,000 is
        // event 49,999.
        flight.namedEvent = startRow - 1;
        // Holds the times of this pass by reference, so the flight must not be used after the pass
        // ends.
        flight.pair = [&](const std::vector<std::int64_t>& correctedMs) {
            return PhotoPairing(times.All(), correctedMs).EventOfPhoto();
        };
        // The run's own pairing, made before the check and timed with it; the check calls the same
        // function for its further pairings.
        flight.namedEventOfPhoto = flight.pair(photos);
        flight.eventPositions = *EventPositions(*table);
        flight.counterOf = CounterNaming(*table);
        verdict = StartCheck::Run(flight).verdict;
    }
    state.counters["photos"] = static_cast<double>(photos.size());
    // Shown as 1 when the check reached no decision and 0 otherwise, so that a change of outcome
    // is seen beside the time.
    state.counters["cannot tell"] = verdict == StartCheck::Verdict::CannotTell;
}
BENCHMARK(BM_PairingAndStartCheckOneSecond)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Stands in for the window during a timed run: nothing is drawn and no stop is ever requested, so
// a run is not cut short from here. Only the memo lines are counted, from 0 again after each
// clearing.
class NullView : public OutputRunView {
public:
    void ShowReport() override {}
    void ClearMemo() override { lines = 0; }
    void AddMemoLine(const QString&) override { ++lines; }
    void SetCaption(const QString&) override {}
    void SetProgressPosition(int) override {}
    void SetProgressMaximum(int) override {}
    void StepProgress() override {}
    void HideProgress() override {}
    void BeginWait() override {}
    void EndWait() override {}
    void ProcessPendingEvents() override {}
    bool StopRequested() const override { return false; }
    void ClearStopRequest() override {}
    int lines = 0;
};

struct FlightOnDisk {
    BenchFlight flight;
    TriggerTable table;
};

// Keeps one flight per photo count for the life of the process, so files are made and the log
// parsed once, before the caller's timed loop. The flights are held by pointer and never removed,
// so the returned reference stays good when others are added.
const FlightOnDisk& Flight(int photos) {
    static std::map<int, std::unique_ptr<FlightOnDisk>> flights;
    auto& slot = flights[photos];
    if (!slot) {
        slot = std::make_unique<FlightOnDisk>();
        slot->flight = BenchFlightOf(photos);
        TriggerLogParse parse = ReadTriggerLogFile(slot->flight.logPath);
        slot->table.ReplaceData(std::move(*parse.table));
    }
    return *slot;
}

void BM_OutputRun(benchmark::State& state) {
    const FlightOnDisk& f = Flight(static_cast<int>(state.range(0)));
    OutputRunSettings settings;
    settings.photoPath = f.flight.photoPaths[0];
    settings.startCounter = 1;
    settings.outputName = QStringLiteral("photolog.txt");
    settings.switches = {false, true, true, true, true, true, true};
    NullView view;
    int paired = 0;
    for (auto _ : state) {
        // Each pass builds a new run from the same table and settings, so no state of an earlier
        // run object carries over; building it is timed too.
        const OutputRunResult result =
            OutputRun(f.table, settings, view, {}, CurrentPhotoTimeSource()).Execute();
        paired = result.pairedCount;
    }
    state.counters["photos"] = static_cast<double>(f.flight.photoPaths.size());
    state.counters["paired"] = paired;
    state.SetItemsProcessed(state.iterations() * f.flight.photoPaths.size());
}
BENCHMARK(BM_OutputRun)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_ExifReadDate(benchmark::State& state) {
    const FlightOnDisk& f = Flight(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // One pass reads the dates of all the photos, so the time shown is for the whole flight
        // and the item rate is the one per photo.
        for (const QString& path : f.flight.photoPaths)
            benchmark::DoNotOptimize(ExifReadDate(path));
    }
    state.counters["photos"] = static_cast<double>(f.flight.photoPaths.size());
    state.SetItemsProcessed(state.iterations() * f.flight.photoPaths.size());
}
BENCHMARK(BM_ExifReadDate)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Comes before the benchmarks run, since they read dates through the plugin. A message from
    // the loader is thrown and ends the program, where no user is there to answer it.
    LoadExifLibrary(QCoreApplication::applicationDirPath(), [](const QString& message) {
        throw std::runtime_error(message.toStdString());
    });
    // Catches a plugin that left no function to call without any message being raised.
    if (ExifReadDateProc == nullptr)
        throw std::runtime_error("the EXIF plugin beside the benchmark is not usable");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
