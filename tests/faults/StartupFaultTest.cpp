// Faults the program meets as it starts: a folder beside the executable where
// the language files cannot be written, and a damaged settings store.

#include "FaultSupport.h"
#include "WindowDriver.h"

#include "Components.h"
#include "Multilang.h"
#include "SampleFlight.h"
#include "SettingsStorage.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// A session through the window: read a sample flight's log, choose its first
// photo, write the photo log. Returns the messages shown.
std::vector<MessageBoxRequest> RunSession(WindowDriver& driver, const QString& folder) {
    const SampleFlight flight = WriteSampleFlight(folder, SampleFlightPlan{});
    driver.ReadLog(flight.logPath);
    driver.ChoosePhoto(flight.photoPaths[0]);
    driver.CreatePhotolog();
    EXPECT_TRUE(QFile::exists(PhotologPathOf(flight.photoFolder)));
    return driver.Messages();
}

class LanguageFolderFault : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { TMultiLang::SetFileFolderForTests(QString()); }
    QTemporaryDir dir;
};

TEST_F(LanguageFolderFault, AFolderThatCannotBeMadeLeavesTheWindowEnglish) {
    // Not even root can make a folder below a file.
    const QString blocker = WriteFile(dir, QStringLiteral("blocker"), "x");
    TMultiLang::SetFileFolderForTests(blocker + QStringLiteral("/bin"));
    {
        WindowDriver driver;
        // The driver's window has no language argument: ask for German here.
        driver.Window().MultiLang->SetForceLang("de");
        driver.Show();
        EXPECT_EQ(driver.Window().MultiLang->GetText(QStringLiteral("Unexpected fileformat!")),
                  QStringLiteral("Unexpected fileformat!"));
        EXPECT_TRUE(RunSession(driver, dir.filePath(QStringLiteral("flight"))).empty());
    } // closing writes no log and says nothing
    EXPECT_EQ(NamesIn(dir.path()), (QStringList{"blocker", "flight"}));
}

// An installed program's folder: the shipped language file is read there, the
// log goes to the user's data folder. For root, who writes anyway, the log's
// name taken by a folder stops its writing instead.
TEST_F(LanguageFolderFault, AReadOnlyFolderStillTranslatesAndWritesNothingThere) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUINDLE_GERMAN_FILE),
                            dir.filePath(QStringLiteral("Language_DE.dat"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Language_unknown_DE.log")));
    TMultiLang::SetFileFolderForTests(dir.path());
    QTemporaryDir userData;
    TMultiLang::SetUserFolderForTests(userData.path());
    ReadOnlyFolder readOnly(dir.path());
    {
        auto window = std::make_unique<TFMain>(QStringList{QStringLiteral("de")});
        EXPECT_EQ(window->RzButton1->text(), QStringLiteral("Cam-Trigger-Logdatei lesen..."));
        window->MultiLang->GetText(QStringLiteral("A text without translation"));
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Language_unknown_DE.log"))).isDir());
    EXPECT_EQ(NamesIn(dir.path()), (QStringList{"Language_DE.dat", "Language_unknown_DE.log"}));
    if (readOnly.BlocksWrites()) {
        EXPECT_EQ(NamesIn(userData.path()), QStringList{"Language_unknown_DE.log"});
        EXPECT_TRUE(ReadFile(userData.filePath(QStringLiteral("Language_unknown_DE.log")))
                        .find("# TEXT #:A text without translation = ") != std::string::npos);
    }

    QTemporaryDir flightDir;
    WindowDriver driver;
    driver.Show();
    EXPECT_TRUE(RunSession(driver, flightDir.path()).empty());
}

TEST(SettingsFault, ASettingsFileCutOffMidWriteStartsWithDefaultsAndIsMendedAtClose) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Quindle.ini"));
    // What a crash during a save might leave: a valid start, cut off, then zeros.
    WriteFile(dir, QStringLiteral("Quindle.ini"),
              std::string("[FMain]\nLeft=40\nTop=50\nUser\\CBDataFormat.ItemIndex=1\nUser\\Na") +
                  std::string(64, '\0'));
    {
        WindowDriver driver;
        driver.Window().JvAppRegistryStorage1->SetFileName(file);
        driver.Show();
        EXPECT_EQ(Updating, 0) << "the first show ran to its end";
        EXPECT_TRUE(RunSession(driver, dir.filePath(QStringLiteral("flight"))).empty());
        driver.Window().close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(driver.Messages().empty());
    }
    QSettings mended(file, QSettings::IniFormat);
    EXPECT_EQ(mended.status(), QSettings::NoError);
    EXPECT_TRUE(mended.contains(QStringLiteral("FMain/User/Name0")));
    EXPECT_EQ(QString::fromStdString(ReadFile(file)).count(QChar(0)), 0);
}

} // namespace
