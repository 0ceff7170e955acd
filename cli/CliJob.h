#pragma once

#include "CliOptions.h"
#include "RunPreparation.h"

#include <atomic>

// Exit statuses of the command line.
enum CliExitStatus {
    kExitWritten = 0,
    kExitBadInput = 1,
    kExitUsage = 2,
    kExitInterrupted = 130, // as a shell reports a program ended by Ctrl-C
};

// Does what the window does with the same choices: loads the EXIF plugin and
// the language, reads the log, lays out the columns and runs the output run.
// Messages go to standard error, the report to standard output.
CliExitStatus RunCliJob(const CliOptions& options, const std::atomic<bool>& stopFlag);
// The same with the preparation of the photos begun before (RunPreparation).
CliExitStatus RunCliJob(const CliOptions& options, RunPreparation& preparation,
                        const std::atomic<bool>& stopFlag);
