#include "DateTimeValue.h"
#include "ExifDll.h"
#include "OutputRun.h"

#include "ExifPluginStateGuard.h"
#include "SampleFlight.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Loads the plugin built beside the tests, as the window's first show does.
class ExifPluginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        LoadExifLibrary(QCoreApplication::applicationDirPath(),
                        [](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    }
    // A load can fail without a message, as the ExifLoading tests show, so the pointer is checked
    // as well. A fatal failure here keeps googletest from running the test's body.
    void SetUp() override { ASSERT_NE(ExifReadDateProc, nullptr); }

    // Writes a JPEG without a capture date, for tests that add their own tags or want none.
    QString Jpeg(const QString& name) {
        const QString path = dir.filePath(name);
        WriteSampleJpeg(path, std::nullopt);
        return path;
    }
    // googletest builds a new fixture for each test, so file names can repeat between tests.
    QTemporaryDir dir;
};

// Whole seconds, so any milliseconds in a result come from the sub-second tag alone.
const QDateTime kTaken(QDate(2016, 5, 12), QTime(10, 22, 33));

TEST_F(ExifPluginTest, ReportsVersionOneAndReadsOnSeveralThreads) {
    EXPECT_EQ(ExifDllVersionProc(), 1);
    EXPECT_TRUE(ExifReadDateThreadSafe);
}

// Photos read on several threads at once give the dates they give one by one,
// XMP packets (which libexiv2 parses with state shared by all images) and
// damaged files among them.
TEST_F(ExifPluginTest, ReadsTheSameDatesOnSeveralThreadsAtOnce) {
    QStringList paths;
    for (int i = 0; i < 24; ++i) {
        const QString path = dir.filePath(QStringLiteral("IMG_%1.JPG").arg(i));
        // Each photo gets a date of its own, so one thread picking up another photo's result would
        // show. Photo 5 is taken 5 s after kTaken with the sub-second digit 5, hence the 5500 ms
        // checked below.
        WriteSampleJpeg(path, kTaken.addSecs(i), QString::number(i % 10));
        if (i % 3 == 0)
            WriteExifTags(path, {{"Xmp.dc.title", QStringLiteral("flight leg %1").arg(i)},
                                 {"Xmp.xmp.Rating", "3"}});
        paths << path;
    }
    paths << WriteFile(dir, "text.JPG", "not a photo at all") << dir.filePath("missing.JPG");
    std::vector<double> expected;
    for (const QString& path : paths)
        expected.push_back(ExifReadDate(path));
    // Proves that the one-by-one reading found real dates; otherwise the threads could agree with
    // it by failing alike.
    ASSERT_EQ(ToMilliseconds(expected[5]), ToMilliseconds(ToDateTimeValue(kTaken)) + 5500);

    constexpr int kThreads = 4;
    // Sized before the threads start, so the references they capture stay valid. Each thread
    // appends to its own vector, which needs no lock.
    std::vector<std::vector<double>> read(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&paths, &dates = read[static_cast<size_t>(t)]] {
            for (int round = 0; round < 5; ++round)
                for (const QString& path : paths)
                    dates.push_back(ExifReadDate(path));
        });
    // Joining comes before any assertion: an early return with a running thread would end the
    // process in std::terminate.
    for (std::thread& thread : threads)
        thread.join();
    // Each thread read the 26 paths five times in the same order, so the remainder leads back to
    // the path: date 31 is path 5 in the second round.
    for (const std::vector<double>& dates : read)
        for (size_t i = 0; i < dates.size(); ++i)
            ASSERT_EQ(dates[i], expected[i % expected.size()])
                << paths[qsizetype(i % expected.size())].toStdString();
}

TEST_F(ExifPluginTest, ReadsDateTimeOriginalWithItsSubSeconds) {
    const QString path = dir.filePath("a.JPG");
    WriteSampleJpeg(path, kTaken);
    EXPECT_EQ(ToMilliseconds(ExifReadDate(path)), ToMilliseconds(ToDateTimeValue(kTaken)));
    // The digits are a decimal fraction of a second: "25" means 0.25 s, so 250 ms and not 25.
    WriteSampleJpeg(path, kTaken, QStringLiteral("25"));
    EXPECT_EQ(ToMilliseconds(ExifReadDate(path)), ToMilliseconds(ToDateTimeValue(kTaken)) + 250);
}

TEST_F(ExifPluginTest, FallsBackToDigitizedThenToTheImagesDate) {
    const QString path = Jpeg("b.JPG");
    // The hours tell which tag supplied the date: 10 the image's, 11 the digitized, 12 the
    // original. An all-zero DateTimeOriginal counts as absent and lets the next tag have its turn.
    WriteExifTags(path, {{"Exif.Image.DateTime", "2016:05:12 10:00:00"},
                         {"Exif.Photo.DateTimeOriginal", "0000:00:00 00:00:00"}});
    EXPECT_EQ(FromDateTimeValue(ExifReadDate(path)), QDateTime(QDate(2016, 5, 12), QTime(10, 0)));
    WriteExifTags(path, {{"Exif.Photo.DateTimeDigitized", "2016:05:12 11:00:00"}});
    EXPECT_EQ(FromDateTimeValue(ExifReadDate(path)), QDateTime(QDate(2016, 5, 12), QTime(11, 0)));
    WriteExifTags(path, {{"Exif.Photo.DateTimeOriginal", "2016:05:12 12:00:00"}});
    EXPECT_EQ(FromDateTimeValue(ExifReadDate(path)), QDateTime(QDate(2016, 5, 12), QTime(12, 0)));
}

TEST_F(ExifPluginTest, NoUsableDateIsMinus700000) {
    const QString noTags = Jpeg("none.JPG");
    const QString badDate = Jpeg("bad.JPG");
    // The tag is present but holds month 13 and day 45, which no calendar date has.
    WriteExifTags(badDate, {{"Exif.Photo.DateTimeOriginal", "2016:13:45 10:00:00"},
                            {"Exif.Image.Make", "Quindle"}});
    const QString text = WriteFile(dir, "text.JPG", "not a photo at all");
    const QString empty = WriteFile(dir, "empty.JPG", "");
    QByteArray dated;
    {
        WriteSampleJpeg(dir.filePath("full.JPG"), kTaken);
        QFile full(dir.filePath("full.JPG"));
        ASSERT_TRUE(full.open(QIODevice::ReadOnly));
        dated = full.readAll();
    }
    const QString truncated = WriteFile(dir, "truncated.JPG", dated.left(40).toStdString());
    QByteArray damagedBytes = dated;
    // The first 20 bytes stay intact, so the file still begins as a JPEG and the damage is met
    // further in.
    for (qsizetype i = 20; i < damagedBytes.size(); i += 3)
        damagedBytes[i] = char(0xFF);
    const QString damaged = WriteFile(dir, "damaged.JPG", damagedBytes.toStdString());
    // The last path is the folder itself, which exists but is no file.
    for (const QString& path : {noTags, badDate, text, empty, truncated, damaged,
                                dir.filePath("missing.JPG"), dir.path()})
        EXPECT_EQ(ExifReadDate(path), kNoExifDate) << path.toStdString();
}

TEST_F(ExifPluginTest, TakesPathsOfAnyLength) {
    QString folder = dir.path();
    // Grows by 41 characters a step, past the 260 that Windows traditionally allows for a path,
    // while each folder name stays short enough for common file systems.
    while (folder.toUtf8().size() < 400)
        folder += QStringLiteral("/a_rather_long_folder_name_for_the_photos");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/IMG_0001.JPG");
    WriteSampleJpeg(path, kTaken);
    EXPECT_EQ(ToMilliseconds(ExifReadDate(path)), ToMilliseconds(ToDateTimeValue(kTaken)));
}

// The metadata may lie anywhere before the image data: after large comments as
// well as at the start of a large file.
TEST_F(ExifPluginTest, ReadsTheDateWhereverTheMetadataLies) {
    WriteSampleJpeg(dir.filePath("dated.JPG"), kTaken);
    QFile file(dir.filePath("dated.JPG"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray dated = file.readAll();
    // The splice below cuts after these two bytes, the JPEG start marker, which must stay first in
    // the file.
    ASSERT_TRUE(dated.startsWith("\xFF\xD8"));
    QByteArray comments;
    // Each comment segment is as long as the format allows: the length 0xFFFF counts its own two
    // bytes, leaving 65533 for the text. Four of them push the metadata back by 262148 bytes.
    for (int i = 0; i < 4; ++i)
        comments += QByteArray("\xFF\xFE\xFF\xFF", 4) + QByteArray(65533, 'c');
    const QString late =
        WriteFile(dir, "late.JPG", (dated.left(2) + comments + dated.mid(2)).toStdString());
    const QString large =
        WriteFile(dir, "large.JPG", (dated + QByteArray(512 * 1024, '\0')).toStdString());
    for (const QString& path : {late, large})
        EXPECT_EQ(ToMilliseconds(ExifReadDate(path)), ToMilliseconds(ToDateTimeValue(kTaken)))
            << path.toStdString();
}

// The loading step with the process-wide values saved, so that the real
// plugin stays in use for the other tests.
class ExifLoading : public ::testing::Test {
protected:
    // Runs the loader on the test's own folder and returns its messages in order. With an empty
    // name nothing is copied, so the loader meets only what the test itself put there.
    QStringList Load(const QString& pluginFile) {
        if (!pluginFile.isEmpty()) {
            EXPECT_TRUE(QFile::copy(pluginFile, dir.filePath(ExifLibraryFileName())));
        }
        QStringList messages;
        LoadExifLibrary(dir.path(), [&](const QString& message) { messages << message; });
        return messages;
    }
    // Also starts the test with no plugin in use, which the OutputRun test for file times relies
    // on.
    ExifPluginStateGuard plugin;
    QTemporaryDir dir;
};

TEST_F(ExifLoading, NoPluginFileSaysSo) {
    // The message says EXIF.DLL on all platforms, though the file looked for is named by
    // ExifLibraryFileName().
    EXPECT_EQ(Load({}), QStringList{"EXIF.DLL not found!"});
    EXPECT_EQ(ExifReadDateProc, nullptr);
    EXPECT_EQ(ExifReadDate(dir.filePath("x.JPG")), kNoExifDate);
}

TEST_F(ExifLoading, NoVersionExportSaysSo) {
    EXPECT_EQ(Load(QStringLiteral(FAKE_EXIF_NO_VERSION)),
              QStringList{"EXIF.DLL: Version not found!"});
    EXPECT_NE(ExifLibrary, nullptr);
    EXPECT_EQ(ExifReadDateProc, nullptr);
}

TEST_F(ExifLoading, AnotherVersionIsNotUsedAndNotReported) {
    EXPECT_TRUE(Load(QStringLiteral(FAKE_EXIF_VERSION_2)).isEmpty());
    EXPECT_NE(ExifLibrary, nullptr);
    // The version function stays callable after the refusal; only the reading function is
    // withheld.
    EXPECT_EQ(ExifDllVersionProc(), 2);
    EXPECT_EQ(ExifReadDateProc, nullptr);
}

// A plugin that does not say it may run on several threads is called from one
// thread at a time.
TEST_F(ExifLoading, VersionOneWithoutTheThreadExportIsReadOneAtATime) {
    EXPECT_TRUE(Load(QStringLiteral(FAKE_EXIF_VERSION_1)).isEmpty());
    ASSERT_NE(ExifReadDateProc, nullptr);
    EXPECT_EQ(ExifReadDateProc("x.JPG"), 42.0);
    EXPECT_FALSE(ExifReadDateThreadSafe);
    EXPECT_FALSE(CurrentPhotoTimeSource().threadSafe);
}

// Unlike a missing file this gives no message, and unlike a wrong version it leaves no library
// handle.
TEST_F(ExifLoading, AFileThatIsNoLibraryIsSilentlyNotUsed) {
    WriteFile(dir, ExifLibraryFileName(), "not a library");
    EXPECT_TRUE(Load({}).isEmpty());
    EXPECT_EQ(ExifLibrary, nullptr);
    EXPECT_EQ(ExifReadDateProc, nullptr);
}

} // namespace
