// Quindle's side of reading a flight log: the file read as the window and the
// command line read it, into the trigger table of its camera events. Prints the
// events found; the harness times the whole process and reads its peak memory.

#include "AnyTriggerLog.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("Usage: bench_flightlog_read FILE\n", stderr);
        return 2;
    }
    try {
        const TriggerLogParse parse = ReadAnyTriggerLogFile(
            QString::fromLocal8Bit(argv[1]), {},
            [](const std::vector<CameraInstance>& cameras) { return cameras.front().instance; });
        if (!parse.table) {
            std::fprintf(stderr, "%s\n", parse.problem.c_str());
            return 1;
        }
        std::printf("%d events\n", parse.table->RowCount() - 1);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
