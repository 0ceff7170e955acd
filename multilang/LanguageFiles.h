#pragma once

#include <QString>

// Where a language's file and the untranslated-text log lie.
struct LanguageFilePaths {
    QString languageFile;
    QString logFile;
};

// Both beside the program when the user may write into its folder, as in a
// portable copy. An installed program's folder is not the user's: the log then
// goes to the user's data folder, and the language file is the one beside the
// program when there is one, else the one in the data folder (where a missing
// one is made). Without a data folder, both stay beside the program.
LanguageFilePaths ChooseLanguageFiles(const QString& code, const QString& programFolder,
                                      bool programFolderWritable, const QString& userFolder);
