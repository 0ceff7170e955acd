/*
 * Builds the absolute paths of a language's file and log from the given folders; it only asks
 * whether a file exists and creates nothing.
 */
#include "LanguageFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString LanguageFileName(const QString& code) {
    return QStringLiteral("Language_") + code + QStringLiteral(".dat");
}

QString LogFileName(const QString& code) {
    return QStringLiteral("Language_unknown_") + code + QStringLiteral(".log");
}

} // namespace

LanguageFilePaths ChooseLanguageFiles(const QString& code, const QString& programFolder,
                                      bool programFolderWritable, const QString& userFolder) {
    const QDir program(programFolder);
    if (programFolderWritable || userFolder.isEmpty())
        return {program.absoluteFilePath(LanguageFileName(code)),
                program.absoluteFilePath(LogFileName(code))};
    const QDir user(userFolder);
    const QString besideProgram = program.absoluteFilePath(LanguageFileName(code));
    // The log goes to the user folder in either case; only the language file depends on what lies
    // beside the program.
    return {QFileInfo::exists(besideProgram) ? besideProgram
                                             : user.absoluteFilePath(LanguageFileName(code)),
            user.absoluteFilePath(LogFileName(code))};
}
