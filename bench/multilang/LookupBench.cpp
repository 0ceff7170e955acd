// Looking texts up in a 5,000-line language file: a text near the end of the
// file, a text the file does not hold, and a two-line text.
#include "Multilang.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kLines = 5000;

// Made at the first call and shared by the benchmarks, so the file written and the folder the
// program searches are the same. It is removed when the process exits.
QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// A translator's file: remarks, blank lines and entries of typical length.
void WriteLanguageFile() {
    QFile file(Folder().filePath(QStringLiteral("Language_BM.dat")));
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    // The UTF-8 byte order mark, ahead of the first line.
    file.write("\xEF\xBB\xBF");
    for (int i = 0; i < kLines; ++i) {
        if (i % 50 == 0)
            file.write(QByteArray("Section ") + QByteArray::number(i / 50) + "\r\n");
        else
            file.write(QByteArray("Message number ") + QByteArray::number(i) +
                       " of the program~$second line = Meldung Nummer " + QByteArray::number(i) +
                       " des Programms~$zweite Zeile\r\n");
    }
}

// Set up once, at the first call, so that opening the file is not timed with the lookups. The
// order matters: file and folder must be there, and the language chosen, before OpenFiles runs.
TMultiLang& Opened() {
    static std::unique_ptr<TMultiLang> multiLang = [] {
        WriteLanguageFile();
        TMultiLang::SetFileFolderForTests(Folder().path());
        auto opened = std::make_unique<TMultiLang>(nullptr);
        opened->SetForceLang("bm");
        opened->SetWriteLog(false); // measure the lookup, not the log
        opened->OpenFiles();
        return opened;
    }();
    return *multiLang;
}

void BM_GetStringLastEntry(benchmark::State& state) {
    TMultiLang& multiLang = Opened();
    const AnsiString text = "Message number 4999 of the program\r\nsecond line";
    // Checked before timing, so that a failed lookup is reported as an error and not measured as a
    // hit.
    if (multiLang.GetString(text).isEmpty())
        state.SkipWithError("text not found");
    for (auto _ : state)
        benchmark::DoNotOptimize(multiLang.GetString(text));
}
BENCHMARK(BM_GetStringLastEntry);

void BM_GetStringMissing(benchmark::State& state) {
    TMultiLang& multiLang = Opened();
    const AnsiString text = "A text the file does not hold";
    for (auto _ : state)
        benchmark::DoNotOptimize(multiLang.GetString(text));
}
BENCHMARK(BM_GetStringMissing);

void BM_GetTextQString(benchmark::State& state) {
    TMultiLang& multiLang = Opened();
    const QString text = QStringLiteral("Message number 2500 of the program\r\nsecond line");
    for (auto _ : state)
        benchmark::DoNotOptimize(multiLang.GetText(text));
}
BENCHMARK(BM_GetTextQString);

// Writes the file itself and does not rely on Opened, so it also works when a filter picks it
// alone. Each pass times a fresh object from construction through opening to destruction.
void BM_OpenFiles(benchmark::State& state) {
    WriteLanguageFile();
    TMultiLang::SetFileFolderForTests(Folder().path());
    for (auto _ : state) {
        TMultiLang multiLang(nullptr);
        multiLang.SetForceLang("bm");
        multiLang.SetWriteLog(false);
        multiLang.OpenFiles();
    }
}
BENCHMARK(BM_OpenFiles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Takes the library's own options out of the arguments, so filters and repetitions can be
    // given on the command line.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
