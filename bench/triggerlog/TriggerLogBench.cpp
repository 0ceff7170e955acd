// Loading a trigger log: the plain reader, a minimal reference parser of the same
// file, and the whole load into the (offscreen) window.
#include "BenchInputs.h"
#include "TriggerLogReader.h"
#include "UMain.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The process's resident set now and at its peak since the last reset, in bytes.
long long StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(field)) * 1024;
    return -1;
}

// Lets the peak start again from the resident set of now (Linux).
bool ResetPeakResidentSet() {
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return clearRefs.good();
}

// What one load adds to the process at its peak: the table and everything
// the reader holds on the way.
void CountPeakMemory(benchmark::State& state, const QString& path) {
    if (!ResetPeakResidentSet())
        return;
    const long long before = StatusBytes("VmRSS:");
    {
        TriggerLogParse parse = ReadTriggerLogFile(path);
        benchmark::DoNotOptimize(parse);
    }
    state.counters["peak_bytes"] = static_cast<double>(StatusBytes("VmHWM:") - before);
    state.counters["file_bytes"] = static_cast<double>(QFileInfo(path).size());
}

void BM_ReadTriggerLog(benchmark::State& state) {
    const QString path = BenchLogPath(static_cast<int>(state.range(0)));
    CountPeakMemory(state, path);
    for (auto _ : state) {
        TriggerLogParse parse = ReadTriggerLogFile(path);
        if (!parse.table)
            state.SkipWithError(parse.problem.c_str());
        benchmark::DoNotOptimize(parse);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: read the file, find the lines with memchr, read every number with
// from_chars; no table.
void BM_ReferenceParser(benchmark::State& state) {
    const QString path = BenchLogPath(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        const char* p = bytes.constData();
        const char* const end = p + bytes.size();
        double sum = 0;
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))) + 1;
        while (p < end) {
            const char* eol =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (eol == nullptr)
                eol = end;
            int field = 0;
            for (const char* f = p; f < eol; ++field) {
                const char* semi =
                    static_cast<const char*>(std::memchr(f, ';', static_cast<size_t>(eol - f)));
                if (semi == nullptr)
                    semi = eol;
                if (field != 1) {
                    double value = 0;
                    std::from_chars(f, semi, value);
                    sum += value;
                }
                f = semi + 1;
            }
            p = eol + 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadIntoWindow(benchmark::State& state) {
    const QString path = BenchLogPath(static_cast<int>(state.range(0)));
    TFMain window;
    for (auto _ : state) {
        if (window.LoadTriggerLog(path) != TFMain::LogLoad::Loaded)
            state.SkipWithError("load failed");
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ReadTriggerLog)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceParser)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIntoWindow)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
