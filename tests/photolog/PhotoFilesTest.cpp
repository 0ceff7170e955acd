/*
 * Tests the functions that pick the photos out of a folder, put them in order, read their file
 * times and say why a photo gave no time. Most listing tests write small files into a temporary
 * folder, list it and pass the names through Sorted, so the expected lists do not depend on the
 * order in which the file system returns entries. Some tests change state of the whole process:
 * the current folder, the time zone and the EXIF plugin's state. Guard objects put that state back
 * when a test ends, also after a failed ASSERT.
 */
#include "PhotoFiles.h"
#include "DateTimeValue.h"
#include "ExifDll.h"

#include "ExifPluginStateGuard.h"
#include "Platform.h"
#include "SampleFlight.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The paths or names in the run's order.
QStringList Sorted(const QStringList& photos) {
    QStringList sorted;
    // PhotoListOrder gives indexes into the list it is passed, not names, so each index is looked
    // up in that same unsorted list.
    for (const qsizetype index : PhotoListOrder(photos))
        sorted << photos[index];
    return sorted;
}

TEST(PhotoFiles, APhotoNameEndsInJpgOrJpegInAnyCase) {
    for (const char* name :
         {"IMG_0001.JPG", "a.jpg", "b.Jpg", "c.jpeg", "d.JPEG", ".hidden.jpg", "x.tar.jpg"})
        EXPECT_TRUE(IsPhotoName(QString::fromUtf8(name))) << name;
    // The ending counts only at the very end and with its dot: "IMG_0001.JPG.xmp" and a bare "JPG"
    // both fail.
    for (const char* name :
         {"IMG_0001.JPG.xmp", "JPG", "jpg", "IMG_JPG_1.png", "a.jp", "a.jpgx", "a.gif", ""})
        EXPECT_FALSE(IsPhotoName(QString::fromUtf8(name))) << name;
}

TEST(PhotoFiles, ListsRegularPhotoFilesOnlyHiddenOnesIncluded) {
    QTemporaryDir dir;
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.jpg", "IMG_0003.Jpg", "IMG_0004.jpeg",
                             ".IMG_0005.JPG", "IMG_0001.JPG.xmp", "notes.txt", "JPG_list.csv"})
        WriteFile(dir, QString::fromUtf8(name), "x");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("JPG")));
    // This folder has a valid photo name, so only its being a folder can keep it out of the list.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
    const QString folder = dir.path() + QLatin1Char('/');

    const QStringList photos = Sorted(ListPhotoNames(folder));
    EXPECT_EQ(photos, QStringList({".IMG_0005.JPG", "IMG_0001.JPG", "IMG_0002.jpg", "IMG_0003.Jpg",
                                   "IMG_0004.jpeg"}));
}

// A link counts as what it points at; names keep letters beyond ASCII.
TEST(PhotoFiles, ListsLinksToPhotosButNotBrokenLinks) {
    if (kThisPlatform == Platform::Windows)
        GTEST_SKIP() << "QFile::link makes a shortcut (.lnk) there, not a link to the photo";
    QTemporaryDir dir;
    WriteFile(dir, QStringLiteral("target.bin"), "x");
    WriteFile(dir, QStringLiteral("Überflug_1.JPG"), "x");
    // The link's own name decides whether it is a photo name, as "target.bin" has no photo ending;
    // the target decides whether it is a regular file.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("target.bin")),
                            dir.filePath(QStringLiteral("linked.JPG"))));
    // The target is never created; a symbolic link can be made all the same.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.bin")),
                            dir.filePath(QStringLiteral("broken.JPG"))));
    const QString folder = dir.path() + QLatin1Char('/');

    const QStringList photos = Sorted(ListPhotoNames(folder));
    EXPECT_EQ(photos, QStringList({"linked.JPG", QStringLiteral("Überflug_1.JPG")}));
}

// Such a name decoded would open no file, or even another one with the
// replacement character in its name.
TEST(PhotoFiles, ANameThatDoesNotDecodeIsSetApart) {
    if (kThisPlatform == Platform::Windows)
        GTEST_SKIP() << "names are UTF-16 there: every name decodes";
    QTemporaryDir dir;
    WriteFile(dir, QStringLiteral("IMG_0001.JPG"), "x");
    WriteFile(dir, QStringLiteral("IMG_\uFFFD.JPG"), "a real file of that name");
    // Put together as bytes because a QString cannot hold this name: 0xFF occurs nowhere in valid
    // UTF-8. Decoded, it becomes U+FFFD, the very name of the real file above.
    const QByteArray undecodable = QFile::encodeName(dir.path()) + "/IMG_\xFF.JPG";
    ASSERT_TRUE(std::fclose(std::fopen(undecodable.constData(), "w")) == 0);
    const QString folder = dir.path() + QLatin1Char('/');

    QStringList unreadable;
    const QStringList photos = Sorted(ListPhotoNames(folder, &unreadable));
    // The name appears once here, for the real file, and once among the unreadable ones, for the
    // file whose bytes do not decode.
    EXPECT_EQ(photos, QStringList({"IMG_0001.JPG", "IMG_\uFFFD.JPG"}));
    EXPECT_EQ(unreadable, QStringList{"IMG_\uFFFD.JPG"});
    // Removed by its bytes, since the decoded name encodes to the other file's name.
    std::remove(undecodable.constData());
}

// Looked for only once a photo gave no time.
TEST(PhotoFiles, ThePhotoWithoutATimeSaysWhy) {
    QTemporaryDir dir;
    const QString undated = WriteFile(dir, QStringLiteral("undated.jpg"), "x");
    // On POSIX systems, opening a pipe for reading waits for a writer, so looking for the reason
    // by simply opening the path would hang the test here.
    const QString pipe = PipeNobodyWritesTo(dir.filePath(QStringLiteral("pipe.jpg")));
    const QString locked = WriteFile(dir, QStringLiteral("locked.jpg"), "x");
    const LockedFile lock(locked);
    const QString noDate = QStringLiteral("no date");
    EXPECT_EQ(NoPhotoTimeReason(undated, noDate, {}), noDate);
    EXPECT_EQ(NoPhotoTimeReason(dir.filePath(QStringLiteral("gone.jpg")), noDate, {}),
              "Photo not found");
    EXPECT_EQ(NoPhotoTimeReason(pipe, noDate, {}), "Not a regular file");
    EXPECT_EQ(NoPhotoTimeReason(dir.path(), noDate, {}), "Not a regular file");
    // Without a reason from the lock there is no text to compare with, so the locked photo is then
    // left out.
    if (!lock.Reason().isEmpty()) {
        EXPECT_EQ(NoPhotoTimeReason(locked, noDate, {}), lock.Reason());
    }
}

TEST(PhotoFiles, AFolderThatDoesNotExistHasNoPhotos) {
    QTemporaryDir dir;
    EXPECT_TRUE(ListPhotoNames(dir.path() + QStringLiteral("/missing/")).isEmpty());
}

TEST(PhotoFiles, AnEmptyFolderTextIsTheCurrentFolder) {
    QTemporaryDir dir;
    WriteFile(dir, QStringLiteral("here.JPG"), "x");
    // The capture takes the current folder before it is changed. Declared after dir, the guard
    // runs first at the end, so the process has left the temporary folder before that is deleted.
    const auto restoreFolder =
        qScopeGuard([previous = QDir::currentPath()] { QDir::setCurrent(previous); });
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(ListPhotoNames(QString()), QStringList{QStringLiteral("here.JPG")});
}

TEST(PhotoFiles, SortsByFullPathIgnoringCaseWithoutNumericOrder) {
    // Digits compare one by one, so "img_10" comes before "IMG_9" because 1 is less than 9. The
    // folder counts first: "/e/z.jpg" precedes "/f/a.jpg".
    QStringList paths{"/f/IMG_9.JPG", "/f/img_10.jpg",   "/f/B.jpg",       "/f/a.jpg",
                      "/e/z.jpg",     "/f/IMG_0001.JPG", "/f/IMG_9999.JPG"};
    EXPECT_EQ(Sorted(paths), QStringList({"/e/z.jpg", "/f/a.jpg", "/f/B.jpg", "/f/IMG_0001.JPG",
                                          "/f/img_10.jpg", "/f/IMG_9.JPG", "/f/IMG_9999.JPG"}));
    // Names equal but for case keep the order of the listing.
    EXPECT_EQ(Sorted({"/f/X.jpg", "/f/b.jpg", "/f/x.jpg"}),
              QStringList({"/f/b.jpg", "/f/X.jpg", "/f/x.jpg"}));
    // The same names in the opposite order give the opposite result, which shows that the listing
    // order, not the case, settles the tie.
    EXPECT_EQ(Sorted({"/f/x.jpg", "/f/b.jpg", "/f/X.jpg"}),
              QStringList({"/f/b.jpg", "/f/x.jpg", "/f/X.jpg"}));
}

// A camera's numbered names, and names of one length that differ in more than
// digits, whose characters' codes would order them otherwise.
TEST(PhotoFiles, SortsNumberedNamesAsTheCollationDoes) {
    QStringList numbered;
    // Counts down from IMG_0300 to IMG_0001, padded to four digits, so that the sort has to
    // reverse the whole list.
    for (int i = 300; i >= 1; --i)
        numbered << QStringLiteral("/f/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
    QStringList ascending = numbered;
    std::reverse(ascending.begin(), ascending.end());
    EXPECT_EQ(Sorted(numbered), ascending);
    // By character codes "IMG" would come before "img"; with case ignored, the digits decide.
    EXPECT_EQ(Sorted({"/f/IMG_0002.JPG", "/f/img_0001.jpg"}),
              QStringList({"/f/img_0001.jpg", "/f/IMG_0002.JPG"}));
    // Punctuation comes before letters, though "_" comes after "A" in Unicode.
    EXPECT_EQ(Sorted({"/f/IMG_A001.JPG", "/f/IMG__001.JPG"}),
              QStringList({"/f/IMG__001.JPG", "/f/IMG_A001.JPG"}));
    EXPECT_EQ(Sorted({"/f/IMG_0002.JPG", "/f/IMG_0001.JPG", "/f/IMG_0001.jpg"}),
              QStringList({"/f/IMG_0001.JPG", "/f/IMG_0001.jpg", "/f/IMG_0002.JPG"}));
}

// Sets the process's time zone for as long as it lives.
class TimeZoneGuard {
public:
    // Both members are read before the body overwrites TZ; afterwards the old value would be lost.
    explicit TimeZoneGuard(const QByteArray& zone)
        : hadZone_(qEnvironmentVariableIsSet("TZ")), saved_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        Apply();
    }
    ~TimeZoneGuard() {
        // qgetenv returns an empty array for an unset variable as well as for an empty one, so
        // this flag decides between restoring and unsetting.
        if (hadZone_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        Apply();
    }
    // A copy would restore the zone a second time, possibly while another guard is still in force.
    TimeZoneGuard(const TimeZoneGuard&) = delete;
    TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

private:
    // Makes the C library read TZ again; changing the variable alone need not affect conversions
    // to local time.
    static void Apply() {
#if defined(_WIN32)
        _tzset();
#else
        tzset();
#endif
    }
    bool hadZone_;
    QByteArray saved_;
};

// India's time, half an hour off whole hours and without summer time, so that
// a machine in another zone, UTC above all, cannot pass by chance.
TEST(PhotoFiles, FileTimeIsTheLocalModificationTime) {
    ExifPluginStateGuard fileTimes; // file times, whatever another test loaded
    // POSIX zone texts count the offset west of Greenwich, so "-5:30" means 5:30 ahead of UTC:
    // 04:52:33 UTC becomes 10:22:33 local time.
    const TimeZoneGuard india("IST-5:30");
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("a.JPG"), "x");
    SetModificationTime(path, QDateTime(QDate(2016, 5, 12), QTime(4, 52, 33), Qt::UTC));
    // 2016-05-12 10:22:33: 42502 days after 1899-12-30, and 37353 s into the day.
    EXPECT_EQ(ToMilliseconds(PhotoTime(path)), 42502 * 86400000LL + 37353000LL);
}

TEST(PhotoFiles, FileTimeOfAFolderOrAMissingFileIsZero) {
    ExifPluginStateGuard fileTimes; // file times, whatever another test loaded
    QTemporaryDir dir;
    // The folder exists and has a modification time of its own, so the zero comes from its not
    // being a file.
    EXPECT_EQ(PhotoTime(dir.path()), 0.0);
    EXPECT_EQ(PhotoTime(dir.path() + QStringLiteral("/gone.JPG")), 0.0);
}

} // namespace
