/*
 * Points the translator at a temporary folder for the length of one test and reads back what it
 * leaves there. The folder is set before the test body runs and cleared after it, so an instance
 * has to be made and used in between. The folder is deleted with the fixture object, after
 * TearDown.
 */
#pragma once

#include "Multilang.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Language files and logs go to a fresh folder, never beside the test program.
class MultilangFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here also skips the test body, so no test runs with an unusable folder.
        ASSERT_TRUE(dir_.isValid());
        TMultiLang::SetFileFolderForTests(dir_.path());
    }
    void TearDown() override { TMultiLang::SetFileFolderForTests(QString()); }

    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    void WriteLanguageFile(const std::string& bytes, const QString& code = QStringLiteral("DE")) {
        WriteFile(dir_, QStringLiteral("Language_") + code + QStringLiteral(".dat"), bytes);
    }
    std::string Log(const QString& code = QStringLiteral("DE")) const {
        return ReadFile(
            PathOf(QStringLiteral("Language_unknown_") + code + QStringLiteral(".log")));
    }
    QStringList FilesInFolder() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // An instance with the language forced and its files opened.
    std::unique_ptr<TMultiLang> Opened(const AnsiString& language = "de") {
        auto multiLang = std::make_unique<TMultiLang>(nullptr);
        multiLang->SetForceLang(language);
        // The language is forced first, so that it is already set when the files are opened.
        multiLang->OpenFiles();
        return multiLang;
    }

    QTemporaryDir dir_;
};

inline const std::string kLogHeader =
    "Unknown text - please copy to languagefile and translate...\r\n"
    "$ = LF, ~ = CR\r\n"
    "-----------------------------------------------------------"
    "\r\n";
