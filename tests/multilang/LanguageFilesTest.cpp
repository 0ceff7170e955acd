#include "LanguageFiles.h"
#include "MultilangTestSupport.h"

#include <QFileInfo>

namespace {

// Which of the two folders each file is chosen in, by what the folders hold.
TEST(LanguageFiles, ChosenBesideTheProgramUnlessItsFolderIsNotWritable) {
    QTemporaryDir program, user;
    ASSERT_TRUE(program.isValid() && user.isValid());
    const QString P = program.path(), U = user.path();
    enum Holds { Neither, Program, User, Both };
    const struct {
        bool writable;
        Holds languageFileIn;
        bool userFolderKnown;
        QString languageFolder;
        QString logFolder;
    } cases[] = {
        // A portable copy keeps everything beside itself, whatever the user has.
        {true, Neither, true, P, P},
        {true, User, true, P, P},
        {true, Both, true, P, P},
        // Installed: the shipped language file first, then the user's own.
        {false, Program, true, P, U},
        {false, Both, true, P, U},
        {false, User, true, U, U},
        {false, Neither, true, U, U}, // made there, empty
        // No data folder to go to: as before, beside the program.
        {false, Neither, false, P, P},
    };
    for (const auto& c : cases) {
        QFile::remove(program.filePath(QStringLiteral("Language_FR.dat")));
        QFile::remove(user.filePath(QStringLiteral("Language_FR.dat")));
        if (c.languageFileIn == Program || c.languageFileIn == Both)
            WriteFile(program, QStringLiteral("Language_FR.dat"), "");
        if (c.languageFileIn == User || c.languageFileIn == Both)
            WriteFile(user, QStringLiteral("Language_FR.dat"), "");
        const LanguageFilePaths paths = ChooseLanguageFiles(QStringLiteral("FR"), P, c.writable,
                                                            c.userFolderKnown ? U : QString());
        const auto where = [&] { return ::testing::Message() << c.writable << c.languageFileIn; };
        EXPECT_EQ(paths.languageFile, QDir(c.languageFolder).filePath("Language_FR.dat"))
            << where();
        EXPECT_EQ(paths.logFile, QDir(c.logFolder).filePath("Language_unknown_FR.log")) << where();
    }
}

// A program folder that is not there is not writable either, even for root:
// the files go to the user's data folder, made when the first file is written.
class InstalledProgram : public MultilangFolder {
protected:
    void SetUp() override {
        MultilangFolder::SetUp();
        TMultiLang::SetFileFolderForTests(PathOf(QStringLiteral("no-such-program-folder")));
        TMultiLang::SetUserFolderForTests(userFolder());
    }
    void TearDown() override {
        TMultiLang::SetUserFolderForTests(QString());
        MultilangFolder::TearDown();
    }
    QString userFolder() const { return PathOf(QStringLiteral("data/Quindle")); }
    QString InUserFolder(const QString& name) const { return QDir(userFolder()).filePath(name); }
};

TEST_F(InstalledProgram, ReadsTheUsersLanguageFileAndLogsIntoTheUsersFolder) {
    ASSERT_TRUE(QDir().mkpath(userFolder()));
    WriteFile(dir_, QStringLiteral("data/Quindle/Language_FR.dat"), "Read Logfile = Lire\r\n");
    auto multiLang = Opened("fr");
    EXPECT_TRUE(multiLang->HasLanguageFile());
    EXPECT_EQ(multiLang->GetText(QStringLiteral("Read Logfile")), QStringLiteral("Lire"));
    multiLang->GetText(QStringLiteral("Untranslated"));
    multiLang.reset();
    EXPECT_EQ(ReadFile(InUserFolder(QStringLiteral("Language_unknown_FR.log"))),
              kLogHeader + "# TEXT #:Untranslated = \r\n");
    EXPECT_FALSE(QFileInfo::exists(PathOf(QStringLiteral("no-such-program-folder"))));
}

TEST_F(InstalledProgram, MakesTheUsersFolderWithAnEmptyLanguageFileAndTheLog) {
    auto multiLang = Opened("fr");
    EXPECT_FALSE(multiLang->HasLanguageFile());
    EXPECT_EQ(ReadFile(InUserFolder(QStringLiteral("Language_FR.dat"))), "");
    multiLang->GetText(QStringLiteral("Untranslated"));
    multiLang.reset();
    EXPECT_EQ(ReadFile(InUserFolder(QStringLiteral("Language_unknown_FR.log"))),
              kLogHeader + "# TEXT #:Untranslated = \r\n");
}

TEST_F(InstalledProgram, ABatchRunMakesNothingInTheUsersFolder) {
    auto multiLang = std::make_unique<TMultiLang>(nullptr);
    multiLang->SetForceLang("fr");
    multiLang->SetCreateMissingFile(false);
    multiLang->SetWriteLog(false);
    multiLang->OpenFiles();
    multiLang->GetText(QStringLiteral("Untranslated"));
    multiLang.reset();
    EXPECT_FALSE(QFileInfo::exists(PathOf(QStringLiteral("data"))));
}

} // namespace
