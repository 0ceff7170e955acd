// Loading a trigger log: the plain reader, a minimal reference parser of the same
// file, and the whole load into the (offscreen) window.
#include "TriggerLogReader.h"
#include "UMain.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// A lawn-mower flight's log of the given length in the 7-column format.
QString LogOfLines(int lines) {
    const QString path = Folder().filePath(QStringLiteral("log_%1.txt").arg(lines));
    if (QFile::exists(path))
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write("#Counter;Time;Longitude;Latitude;GPSAltitude[m](raw);BaroAltitude[m];"
               "Compass[deg]\r\n");
    char line[200];
    for (int i = 1; i <= lines; ++i) {
        const int seconds = 10 * 3600 + 2 * i;
        const int n = std::snprintf(
            line, sizeof line, "%d;2016-05-12T%02d:%02d:%02d;%.7f;%.7f;%.2f;%.2f;%.1f\r\n", i,
            (seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60, 10.0 + i * 1e-6,
            50.0 + std::sin(i * 0.01) * 1e-3, 100.0 + (i % 37) * 0.1, 12.0 + (i % 13) * 0.05,
            (i / 50) % 2 ? 90.0 : 270.0);
        file.write(line, n);
    }
    return path;
}

void BM_ReadTriggerLog(benchmark::State& state) {
    const QString path = LogOfLines(static_cast<int>(state.range(0)));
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
    const QString path = LogOfLines(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        const char* p = bytes.constData();
        const char* const end = p + bytes.size();
        double sum = 0;
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))) + 1;
        while (p < end) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (eol == nullptr)
                eol = end;
            int field = 0;
            for (const char* f = p; f < eol; ++field) {
                const char* semi = static_cast<const char*>(std::memchr(f, ';', static_cast<size_t>(eol - f)));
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
    const QString path = LogOfLines(static_cast<int>(state.range(0)));
    TFMain window;
    for (auto _ : state) {
        if (!window.LoadTriggerLog(path))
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
