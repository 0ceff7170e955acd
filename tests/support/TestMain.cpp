#include "Multilang.h"
#include "SettingsStorage.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// Every test keeps the per-user settings and the language files in a folder of
// its own, so that no test reads or writes the user's real settings or data, sees those of
// another test, or gets its window translated by a language file beside the tests.
class TemporarySettings : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        folder_ = std::make_unique<QTemporaryDir>();
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, folder_->path());
        TMultiLang::SetFileFolderForTests(folder_->path());
        TMultiLang::SetUserFolderForTests(folder_->filePath(QStringLiteral("user-data")));
        if (kThisPlatform == Platform::Windows)
            SetWindowSettingsLocationForTests(RegistryKeyOfThisTest());
    }
    void OnTestEnd(const testing::TestInfo&) override {
        if (kThisPlatform == Platform::Windows)
            OpenSettings(WindowSettingsLocation())->clear();
        folder_.reset();
    }

    // The registry is the same for every process: a key per process and test.
    SettingsLocation RegistryKeyOfThisTest() {
        const QString key = QStringLiteral("HKEY_CURRENT_USER\\Software\\QuindleTests\\%1-%2")
                                .arg(QCoreApplication::applicationPid())
                                .arg(++tests_);
        return {QSettings::NativeFormat, key, QString()};
    }

    std::unique_ptr<QTemporaryDir> folder_;
    int tests_ = 0;
};

// A run under another locale proves nothing unless the C library really uses it:
// QUINDLE_EXPECT_DECIMAL_POINT names the decimal point that locale must have.
bool LocaleIsAsExpected() {
    const char* expected = std::getenv("QUINDLE_EXPECT_DECIMAL_POINT");
    if (expected == nullptr)
        return true;
    const char* actual = std::localeconv()->decimal_point;
    if (std::strcmp(actual, expected) == 0)
        return true;
    std::fprintf(stderr, "The locale \"%s\" has the decimal point \"%s\", not \"%s\".\n",
                 std::setlocale(LC_ALL, nullptr), actual, expected);
    return false;
}

// Threads of this process; 0 where the system does not tell.
int ThreadCount() {
#if defined(__linux__)
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    int threads = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "Threads: %d", &threads) == 1)
            break;
    std::fclose(status);
    return threads;
#else
    return 0;
#endif
}

// Painting hands large fills to Qt's shared worker threads. Qt lets go of a
// finished worker while the thread itself is still tidying its own data on the
// way out, so the leak checker at exit could find that data held by no one.
// The workers are ended here and given a moment to be gone.
void EndQtWorkerThreads(int threadsBefore) {
    QThreadPool::globalInstance()->waitForDone();
    for (int wait = 0; wait < 100 && ThreadCount() > threadsBefore; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

// One application object for every test; widgets draw on the offscreen platform
// unless told otherwise.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The user's locale, as the program has it (Qt sets it on Unix, not elsewhere).
    std::setlocale(LC_ALL, "");
    if (!LocaleIsAsExpected())
        return 1;
    QApplication::setOrganizationName(QStringLiteral("QuindleTests"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TemporarySettings);
    const int threadsBeforeTests = ThreadCount();
    const int result = RUN_ALL_TESTS();
    EndQtWorkerThreads(threadsBeforeTests);
    return result;
}
