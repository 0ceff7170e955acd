#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

struct CliOutcome {
    bool finished = false; // ended by itself, within the time allowed
    int exitCode = -1;
    QString out;
    QString err;
};

// quindle-cli with its picture program and the EXIF plugin beside it, copied into a temporary folder of
// its own. The program reads and creates its language files beside itself, so
// a run of the copy writes nothing beside the build's programs and finds only
// the language files that a test puts there.
class CliCopy {
public:
    // In a new folder below the given one; empty: the system's temporary folder.
    explicit CliCopy(const QString& parent = QString());
    CliCopy(const CliCopy&) = delete;
    CliCopy& operator=(const CliCopy&) = delete;

    // Empty when the copy is ready, otherwise why it could not be made.
    QString Problem() const { return problem_; }
    QString Folder() const { return dir_.path(); }
    QString Program() const;
    // The names of what was copied there: the programs, the plugin and, on
    // Windows, the folder of Qt's platform plugin.
    QStringList CopiedNames() const;

    // Puts the German translation that ships with the program beside the copy.
    bool AddShippedGerman() const;

    // Runs the copy to its end. The hook may set up the process before it
    // starts (environment, a child-process modifier).
    CliOutcome Run(const QStringList& arguments,
                   const std::function<void(QProcess&)>& prepare = {}) const;

private:
    QTemporaryDir dir_;
    QString problem_;
};

// The arguments with "--lang EN" added unless they choose a language: a test
// sets the language of the program it starts, whatever the machine's locale.
QStringList InEnglish(const QStringList& arguments);
