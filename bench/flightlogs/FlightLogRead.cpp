// Quindle's side of reading a flight log: the file read as the window and the
// command line read it, into the trigger table of its camera events. Prints the
// events found and the seconds the reading took (the program's start, which
// loads Qt, left out, as the floor's start is); the harness reads the peak
// memory of the whole process.

#include "AnyTriggerLog.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <exception>

// No application object: the window and the command line have theirs before a
// log is read, and its start would count against the reading here.
int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("Usage: bench_flightlog_read FILE\n", stderr);
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        const TriggerLogParse parse = ReadAnyTriggerLogFile(
            QString::fromLocal8Bit(argv[1]), {},
            [](const std::vector<CameraInstance>& cameras) { return cameras.front().instance; });
        if (!parse.table) {
            std::fprintf(stderr, "%s\n", parse.problem.c_str());
            return 1;
        }
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        std::printf("%d events %.6f s\n", parse.table->RowCount() - 1, seconds.count());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
