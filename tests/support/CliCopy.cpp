#include "CliCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString TemplateIn(const QString& parent) {
    const QString folder = parent.isEmpty() ? QDir::tempPath() : parent;
    return QDir(folder).filePath(QStringLiteral("quindle-cli-XXXXXX"));
}

// Copies a file into the folder under its own name; the reason when it fails.
QString CopyInto(const QString& file, const QString& folder) {
    const QString target = QDir(folder).filePath(QFileInfo(file).fileName());
    if (QFile::copy(file, target))
        return {};
    return QStringLiteral("cannot copy %1 to %2").arg(file, folder);
}

} // namespace

CliCopy::CliCopy(const QString& parent) : dir_(TemplateIn(parent)) {
    if (!dir_.isValid()) {
        problem_ = QStringLiteral("cannot make a folder in %1: %2")
                       .arg(TemplateIn(parent), dir_.errorString());
        return;
    }
    for (const QString& file : {QStringLiteral(QUINDLE_CLI), QStringLiteral(QUINDLE_CLI_FULL),
                                QStringLiteral(QUINDLE_EXIF_PLUGIN)})
        if (problem_ = CopyInto(file, dir_.path()); !problem_.isEmpty())
            return;
}

QString CliCopy::Program() const {
    return dir_.filePath(QFileInfo(QStringLiteral(QUINDLE_CLI)).fileName());
}

bool CliCopy::AddShippedGerman() const {
    return CopyInto(QStringLiteral(QUINDLE_GERMAN_FILE), dir_.path()).isEmpty();
}

CliOutcome CliCopy::Run(const QStringList& arguments,
                        const std::function<void(QProcess&)>& prepare) const {
    QProcess process;
    if (prepare)
        prepare(process);
    process.start(Program(), arguments);
    CliOutcome outcome;
    outcome.finished =
        process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    outcome.exitCode = process.exitCode();
    outcome.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    outcome.err = QString::fromLocal8Bit(process.readAllStandardError());
#if defined(_WIN32)
    // The console's line end there; the lines are what the tests compare.
    outcome.out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    outcome.err.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    return outcome;
}

QStringList InEnglish(const QStringList& arguments) {
    if (arguments.contains(QStringLiteral("--lang")))
        return arguments;
    return arguments + QStringList{QStringLiteral("--lang"), QStringLiteral("EN")};
}
