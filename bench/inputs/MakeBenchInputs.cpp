// Makes every benchmark input in the folder QUINDLE_BENCH_INPUTS names, before
// the harness times anything.

#include "BenchInputs.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    try {
        // Each log is made and its path printed before the next is begun.
        for (const int lines : {100'000, 1'000'000})
            std::printf("%s\n", qPrintable(BenchLogPath(lines)));
        // The list is built in full before the loop starts, so all four flights exist when the
        // first line is printed; if one fails, none is printed.
        for (const BenchFlight& flight : {BenchFlightOf(2000), BenchCameraFlightOf(2000),
                                          BenchCameraFlightOf(300), BenchFlightOf(1)})
            std::printf("%s (%lld photos)\n", qPrintable(flight.logPath),
                        static_cast<long long>(flight.photoPaths.size()));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_inputs: %s\n", error.what());
        return 1;
    }
}
