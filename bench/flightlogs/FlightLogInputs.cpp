// Writes the flight logs the benchmarks read: a survey's camera events spread
// through a DataFlash log and a ULog of the sizes asked, the rest of each log
// records of other sensors, as a long flight's log is. A log already there at
// its size is kept.

#include "DataFlashWriter.h"
#include "SampleFlight.h"
#include "SampleFlightLogs.h"
#include "ULogWriter.h"

#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace {

// The count is also the divisor in FillerFor, which spreads the filler evenly over the events, so
// changing it changes the filler per event and not the size aimed at.
constexpr int kEvents = 2000;

using Writer =
    std::function<void(std::int64_t filler, const std::function<void(std::string_view)>&)>;

std::vector<CameraEvent> SurveyEvents() {
    std::vector<QDateTime> times;
    const QDateTime first(QDate(2024, 6, 8), QTime(10, 14, 5, 237));
    // The events come 2 s apart plus a jitter of 0 to 399 ms: event 1 is 2173 ms after the first,
    // event 3 is 6119 ms after it. As the jitter stays below the 2 s step, the times keep rising.
    for (int i = 0; i < kEvents; ++i)
        times.push_back(first.addMSecs(2000LL * i + (i * 173) % 400));
    return SampleCameraEvents(times, LawnMowerPositions(kEvents, 40), 1);
}

// Runs the whole writer into a sink that only adds up the piece lengths, so a log's size is known
// without memory or disk for it.
std::int64_t SizeWith(const Writer& write, std::int64_t filler) {
    std::int64_t bytes = 0;
    write(filler,
          [&bytes](std::string_view piece) { bytes += static_cast<std::int64_t>(piece.size()); });
    return bytes;
}

// The filler records per event that bring the log to about the size asked.
std::int64_t FillerFor(const Writer& write, std::int64_t bytes) {
    const std::int64_t bare = SizeWith(write, 0);
    // Ten filler records for each of the 2000 events add 20,000 records. If those add 2,000,000
    // bytes, one record takes 100.
    const std::int64_t perFiller = (SizeWith(write, 10) - bare) / (10 * kEvents);
    // With 100 bytes a record and a bare log of 1,000,000 bytes, 1 GiB needs 5363 records per
    // event. The inner maximum keeps the divisor above zero, the outer one gives no filler when
    // the bare log is already larger than asked.
    return std::max<std::int64_t>(0,
                                  (bytes - bare) / std::max<std::int64_t>(perFiller, 1) / kEvents);
}

bool WriteLog(const std::filesystem::path& path, std::int64_t bytes, const Writer& write) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // The filler count is rounded down, so a log only comes near its size; within 1 percent counts
    // as done. A missing file sets the error and is written.
    if (!error && static_cast<std::int64_t>(size) >= bytes * 99 / 100 &&
        static_cast<std::int64_t>(size) <= bytes * 101 / 100)
        return true;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = true;
    write(FillerFor(write, bytes), [&](std::string_view piece) {
        // After one short write the flag stays false and later pieces are dropped, though the
        // writer still runs to its end.
        ok = ok && std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
    });
    // The close comes first in the condition so that it happens after a failed write too; it also
    // flushes, and a full disk may show only here.
    ok = std::fclose(file) == 0 && ok;
    std::printf("%s: %lld bytes\n", path.c_str(),
                static_cast<long long>(std::filesystem::file_size(path, error)));
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("Usage: bench_flightlog_inputs FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::vector<CameraEvent> events = SurveyEvents();
    const Writer dataFlash = [&events](std::int64_t filler, const auto& sink) {
        DataFlashWriteOptions options;
        options.filler = filler;
        WriteDataFlashLog(events, options, DataFlashForm::Binary, sink);
    };
    const Writer ulog = [&events](std::int64_t filler, const auto& sink) {
        ULogWriteOptions options;
        // The cast loses nothing: even at one byte a record, 2 GiB over 2000 events is about a
        // million records.
        options.fillerMessages = static_cast<int>(filler);
        WriteULog(events, options, sink);
    };
    constexpr std::int64_t kMiB = 1 << 20;
    // The first log that fails stops the rest; those finished before it stay and are kept by the
    // next run.
    const bool ok = WriteLog(folder / "dataflash_1g.bin", 1024 * kMiB, dataFlash) &&
                    WriteLog(folder / "dataflash_2g.bin", 2048 * kMiB, dataFlash) &&
                    WriteLog(folder / "ulog_1g.ulg", 1024 * kMiB, ulog) &&
                    WriteLog(folder / "ulog_2g.ulg", 2048 * kMiB, ulog) &&
                    WriteLog(folder / "ulog_100m.ulg", 100 * kMiB, ulog);
    if (!ok) {
        std::fprintf(stderr, "bench_flightlog_inputs: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
