/*
 * Makes a private copy of the program in a temporary folder and runs it there as a child process.
 * The constructor creates the folder and copies the entries of one fixed list into it, stopping at
 * the first failure and keeping its reason; the same list later gives the names of what was
 * copied. A run therefore means something only when the stored problem is empty. Each run uses a
 * new process and returns its exit code and output by value, so runs share nothing but the folder.
 */
#include "CliCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// QTemporaryDir replaces the six X at the end with characters that make the name unique, so
// several copies can share one parent.
QString TemplateIn(const QString& parent) {
    const QString folder = parent.isEmpty() ? QDir::tempPath() : parent;
    return QDir(folder).filePath(QStringLiteral("quindle-cli-XXXXXX"));
}

// Copies a file into the folder (a subfolder of it, where given, made when
// missing) under its own name; the reason when it fails.
QString CopyInto(const QString& file, const QString& folder, const QString& subfolder = {}) {
    const QDir into(QDir(folder).filePath(subfolder));
    const QString target = into.filePath(QFileInfo(file).fileName());
    // QFile::copy does not overwrite: a file already there under that name counts as a failure.
    if (into.mkpath(QStringLiteral(".")) && QFile::copy(file, target))
        return {};
    return QStringLiteral("cannot copy %1 to %2").arg(file, into.path());
}

struct CopiedFile {
    QString path;
    QString subfolder; // where in the copy's folder it goes
};

const QList<CopiedFile>& CopiedFiles() {
    static const QList<CopiedFile> files {
        {QStringLiteral(QUINDLE_CLI), {}}, {QStringLiteral(QUINDLE_CLI_FULL), {}},
            {QStringLiteral(QUINDLE_EXIF_PLUGIN), {}},
#if defined(_WIN32)
            // Windows looks for Qt's plugins beside the program: the picture's platform.
            {QFileInfo(QStringLiteral(QUINDLE_CLI)).path() +
                 QStringLiteral("/platforms/qoffscreen.dll"),
             QStringLiteral("platforms")},
#endif
    };
    return files;
}

} // namespace

CliCopy::CliCopy(const QString& parent) : dir_(TemplateIn(parent)) {
    if (!dir_.isValid()) {
        // An invalid QTemporaryDir has an empty path, so the message names the template instead.
        problem_ = QStringLiteral("cannot make a folder in %1: %2")
                       .arg(TemplateIn(parent), dir_.errorString());
        return;
    }
    for (const CopiedFile& file : CopiedFiles())
        if (problem_ = CopyInto(file.path, dir_.path(), file.subfolder); !problem_.isEmpty())
            return;
}

QStringList CliCopy::CopiedNames() const {
    QStringList names;
    // A file in a subfolder appears as that subfolder, since that is the entry seen in the copy's
    // folder: qoffscreen.dll gives "platforms".
    for (const CopiedFile& file : CopiedFiles())
        names << (file.subfolder.isEmpty() ? QFileInfo(file.path).fileName() : file.subfolder);
    return names;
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
    // A program that does not start, crashes or still runs after 60 seconds counts as not
    // finished.
    outcome.finished =
        process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    // Only a run past its time is still alive here; it is killed and waited for before its exit
    // code and output are read.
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
