/*
 * Hands a run the arguments mark as needing the sibling program to that program, on the same
 * console, and polls until it ends to return its status.
 */
#include "FullProgram.h"

#include "CliJob.h"
#include "CliOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <stdexcept>

#if !defined(_WIN32)
#include <csignal>
#endif

bool NeedsFullProgram(const QStringList& arguments) {
    return WantsPicture(arguments) || WantsGeotaggedCopies(arguments);
}

int RunFullProgram(const QStringList& arguments, const std::atomic<bool>& interrupted) {
    // applicationDirPath needs the application object, so the caller makes one first.
    QString program = QDir(QCoreApplication::applicationDirPath()).filePath(kFullProgram);
#if defined(_WIN32)
    program += QStringLiteral(".exe");
#endif
    QProcess sibling;
    sibling.setProcessChannelMode(QProcess::ForwardedChannels);
    sibling.setInputChannelMode(QProcess::ForwardedInputChannel);
    sibling.start(program, arguments);
    if (!sibling.waitForStarted(-1))
        throw std::runtime_error(QStringLiteral("cannot start %1: %2")
                                     .arg(QDir::toNativeSeparators(program), sibling.errorString())
                                     .toStdString());
    // The interrupt flag stays set, so without this each 100 ms turn would send another SIGINT.
    bool passedOn = false;
    while (!sibling.waitForFinished(100)) {
#if !defined(_WIN32)
        // A terminal's Ctrl-C reaches both; a signal sent to this program alone is passed on.
        if (interrupted.load() && !passedOn) {
            ::kill(static_cast<pid_t>(sibling.processId()), SIGINT);
            passedOn = true;
        }
#else
        (void)interrupted;
        (void)passedOn;
#endif
    }
    // After a crash exitCode means nothing, so a sibling ended by a signal counts as
    // kExitBadInput.
    return sibling.exitStatus() == QProcess::NormalExit ? sibling.exitCode() : kExitBadInput;
}
