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

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>
#endif

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

// Set by Ctrl-C; the running output run stops at its next photo, as with ESC.
std::atomic<bool> InterruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

#if defined(_WIN32)
// Windows calls it on a thread of its own for each Ctrl-C or Ctrl-Break. Unlike
// a signal handler, which its C runtime resets to the default before the call,
// it stays: a second Ctrl-C while the run winds down (copies ahead, the start
// check) only asks again, instead of ending the process and leaving its
// temporary files behind.
BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    InterruptRequested.store(true);
    return TRUE;
}
#else
extern "C" void OnInterrupt(int) {
    InterruptRequested.store(true);
}
#endif

void CatchInterrupts() {
#if defined(_WIN32)
    // A process started in a group of its own begins with Ctrl-C ignored.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
    std::signal(SIGINT, OnInterrupt);
#endif
}

void PrintUsage(const QString& problem) {
    std::fprintf(stderr, "quindle-cli: %s\n%sRun quindle-cli --help for what the options mean.\n",
                 problem.toLocal8Bit().constData(), CliSynopsis().toLocal8Bit().constData());
}

// The arguments after the program's name, as the application object gives them,
// read before it exists. Windows passes them in full only as wide characters;
// argv holds them in the ANSI code page, which may lack characters of a path.
QStringList ProgramArguments(int argc, char* argv[]) {
    QStringList arguments;
#if defined(_WIN32)
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    int count = 0;
    if (wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            arguments << QString::fromWCharArray(wide[i]);
        LocalFree(wide);
    }
#else
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
#endif
    return arguments;
}

// A picture needs the painter's fonts, hence a GUI application; a batch run
// without one starts faster and needs no display plugin.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char* argv[],
                                                  [[maybe_unused]] const QStringList& arguments) {
    std::unique_ptr<QCoreApplication> app;
#if defined(QUINDLE_CLI_FULL)
    if (WantsPicture(arguments)) {
        // Drawing needs no screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
#endif
    if (!app)
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quindle"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quindle"));
    return app;
}

// A finished run leaves nothing to tidy but the process: its memory and the
// libraries' own state, which the system takes back whole, faster than the
// destructors take them apart. Only the output waits in buffers. A build with
// the leak checker ends as usual, so that it sees what is left, and so does one
// with the thread checker, whose failing exit code the quick exit would hide;
// so does Windows, where ending a process at once still runs each library's own
// ending code, beside threads still ending (under wine it once crashed there).
int EndOfRun(int status) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(_WIN32)
    std::fflush(nullptr);
    std::_Exit(status);
#endif
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    CatchInterrupts();
    IgnoreFileSizeSignal();
    // Made after the preparation of a run has begun, and let go after it has ended.
    std::unique_ptr<QCoreApplication> app;
    try {
        const QStringList arguments = ProgramArguments(argc, argv);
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
        if (NeedsFullProgram(arguments)) {
            app = MakeApplication(argc, argv, arguments);
            return RunFullProgram(arguments, InterruptRequested);
        }
#endif
        const auto parsed = ParseCliArguments(arguments);
        if (const auto* usage = std::get_if<CliUsageError>(&parsed)) {
            PrintUsage(usage->text);
            return kExitUsage;
        }
        const CliOptions& options = std::get<CliOptions>(parsed);
        // The photo folder is listed while Qt starts.
        RunPreparation preparation(options);
        app = MakeApplication(argc, argv, arguments);
        return EndOfRun(RunCliJob(options, preparation, InterruptRequested));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quindle-cli: %s\n", error.what());
    }
    return kExitBadInput;
}
