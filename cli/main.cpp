#include "CliJob.h"
#include "CliOptions.h"
#include "OutputRun.h"
#include "QuindleVersion.h"

#if defined(QUINDLE_CLI_FULL)
#include <QGuiApplication>
#else
#include "FullProgram.h"

#include <QCoreApplication>
#endif

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

namespace {

// Set by Ctrl-C; the running output run stops at its next photo, as with ESC.
std::atomic<bool> InterruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) {
    InterruptRequested.store(true);
}

void PrintUsage(const QString& problem) {
    std::fprintf(stderr, "quindle-cli: %s\n%sRun quindle-cli --help for what the options mean.\n",
                 problem.toLocal8Bit().constData(), CliSynopsis().toLocal8Bit().constData());
}

// A picture needs the painter's fonts, hence a GUI application; a batch run
// without one starts faster and needs no display plugin.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char* argv[]) {
#if defined(QUINDLE_CLI_FULL)
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (WantsPicture(arguments)) {
        // Drawing needs no screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
#endif
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

int main(int argc, char* argv[]) {
    const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quindle"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quindle"));
    std::signal(SIGINT, OnInterrupt);
    IgnoreFileSizeSignal();
    try {
        const QStringList arguments = QCoreApplication::arguments().mid(1);
        if (arguments.isEmpty()) {
            std::fputs(CliUsageText().toLocal8Bit().constData(), stderr);
            return kExitUsage;
        }
        if (arguments == QStringList{QStringLiteral("--help")}) {
            std::fputs(CliUsageText().toLocal8Bit().constData(), stdout);
            return kExitWritten;
        }
        if (arguments == QStringList{QStringLiteral("--version")}) {
            std::puts("quindle-cli " QUINDLE_VERSION);
            return kExitWritten;
        }
#if !defined(QUINDLE_CLI_FULL)
        if (NeedsFullProgram(arguments))
            return RunFullProgram(arguments, InterruptRequested);
#endif
        const auto parsed = ParseCliArguments(arguments);
        if (const auto* usage = std::get_if<CliUsageError>(&parsed)) {
            PrintUsage(usage->text);
            return kExitUsage;
        }
        return RunCliJob(std::get<CliOptions>(parsed), InterruptRequested);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quindle-cli: %s\n", error.what());
    }
    return kExitBadInput;
}
