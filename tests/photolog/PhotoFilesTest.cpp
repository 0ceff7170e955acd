#include "PhotoFiles.h"
#include "DateTimeValue.h"
#include "ExifDll.h"

#include "ExifPluginStateGuard.h"
#include "SampleFlight.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PhotoFiles, APhotoNameEndsInJpgOrJpegInAnyCase) {
    for (const char* name :
         {"IMG_0001.JPG", "a.jpg", "b.Jpg", "c.jpeg", "d.JPEG", ".hidden.jpg", "x.tar.jpg"})
        EXPECT_TRUE(IsPhotoName(QString::fromUtf8(name))) << name;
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
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
    const QString folder = dir.path() + QLatin1Char('/');

    QStringList photos = ListPhotos(folder);
    SortPhotoList(photos);
    EXPECT_EQ(photos, QStringList({folder + ".IMG_0005.JPG", folder + "IMG_0001.JPG",
                                   folder + "IMG_0002.jpg", folder + "IMG_0003.Jpg",
                                   folder + "IMG_0004.jpeg"}));
}

// A link counts as what it points at; names keep letters beyond ASCII.
TEST(PhotoFiles, ListsLinksToPhotosButNotBrokenLinks) {
    QTemporaryDir dir;
    WriteFile(dir, QStringLiteral("target.bin"), "x");
    WriteFile(dir, QStringLiteral("Überflug_1.JPG"), "x");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("target.bin")),
                            dir.filePath(QStringLiteral("linked.JPG"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.bin")),
                            dir.filePath(QStringLiteral("broken.JPG"))));
    const QString folder = dir.path() + QLatin1Char('/');

    QStringList photos = ListPhotos(folder);
    SortPhotoList(photos);
    EXPECT_EQ(photos,
              QStringList({folder + "linked.JPG", folder + QStringLiteral("Überflug_1.JPG")}));
}

TEST(PhotoFiles, AFolderThatDoesNotExistHasNoPhotos) {
    QTemporaryDir dir;
    EXPECT_TRUE(ListPhotos(dir.path() + QStringLiteral("/missing/")).isEmpty());
}

TEST(PhotoFiles, AnEmptyFolderTextIsTheCurrentFolder) {
    QTemporaryDir dir;
    WriteFile(dir, QStringLiteral("here.JPG"), "x");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QStringList photos = ListPhotos(QString());
    QDir::setCurrent(previous);
    EXPECT_EQ(photos, QStringList{QStringLiteral("here.JPG")});
}

TEST(PhotoFiles, SortsByFullPathIgnoringCaseWithoutNumericOrder) {
    QStringList paths{"/f/IMG_9.JPG", "/f/img_10.jpg",   "/f/B.jpg",       "/f/a.jpg",
                      "/e/z.jpg",     "/f/IMG_0001.JPG", "/f/IMG_9999.JPG"};
    SortPhotoList(paths);
    EXPECT_EQ(paths, QStringList({"/e/z.jpg", "/f/a.jpg", "/f/B.jpg", "/f/IMG_0001.JPG",
                                  "/f/img_10.jpg", "/f/IMG_9.JPG", "/f/IMG_9999.JPG"}));
}

TEST(PhotoFiles, FileTimeIsTheLocalModificationTime) {
    ExifPluginStateGuard fileTimes; // file times, whatever another test loaded
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("a.JPG"), "x");
    const QDateTime when(QDate(2016, 5, 12), QTime(10, 22, 33));
    SetModificationTime(path, when);
    EXPECT_EQ(ToMilliseconds(PhotoTime(path)), ToMilliseconds(ToDateTimeValue(when)));
}

TEST(PhotoFiles, FileTimeOfAFolderOrAMissingFileIsZero) {
    ExifPluginStateGuard fileTimes; // file times, whatever another test loaded
    QTemporaryDir dir;
    EXPECT_EQ(PhotoTime(dir.path()), 0.0);
    EXPECT_EQ(PhotoTime(dir.path() + QStringLiteral("/gone.JPG")), 0.0);
}

} // namespace
