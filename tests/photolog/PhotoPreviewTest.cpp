/*
 * Writes real JPEG files into a temporary folder and checks which picture and which time a preview
 * reports for them, and where each came from. Pictures are plain colours, blue for the image and
 * green for its Exif thumbnail, so the colour at the centre tells which one was shown. The loader
 * tests make requests in a row and then run the event loop, counting what is delivered.
 */
#include "PhotoPreview.h"
#include "DateTimeValue.h"
#include "ExifDll.h"
#include "PhotoFiles.h"

#include "ExifPluginStateGuard.h"
#include "SampleFlight.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

// Has the 4:3 shape of the 160x120 thumbnails, which therefore fill it exactly: both sides grow by
// 1.6.
const QSize kBox(256, 192);
const QDateTime kTaken(QDate(2016, 5, 12), QTime(10, 22, 33));

QImage Filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// JPEG does not keep colours exact, so each channel may be off by up to 59. Blue and green differ
// by 255 in two channels and cannot be confused.
bool IsNear(QColor seen, QColor wanted) {
    return std::abs(seen.red() - wanted.red()) < 60 &&
           std::abs(seen.green() - wanted.green()) < 60 &&
           std::abs(seen.blue() - wanted.blue()) < 60;
}

QColor Centre(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

class PhotoPreviewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        LoadExifLibrary(QCoreApplication::applicationDirPath(),
                        [](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    }
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A failed save is only an EXPECT, since ASSERT cannot be used in a function that returns a
    // value.
    QString Photo(const QString& name, const QImage& image) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "JPG", 90));
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(PhotoPreviewTest, ShowsTheExifThumbnailRatherThanTheImage) {
    const QString path = Photo("IMG_0001.JPG", Filled({1200, 900}, Qt::blue));
    WriteExifThumbnail(path, Filled({160, 120}, Qt::green));
    const PhotoPreview preview = ReadPhotoPreview(path, kBox);
    EXPECT_EQ(preview.pictureSource, PhotoPreview::Picture::ExifThumbnail);
    EXPECT_EQ(preview.picture.size(), kBox); // a small thumbnail is shown as large as the box
    EXPECT_TRUE(IsNear(Centre(preview.picture), Qt::green))
        << Centre(preview.picture).name().toStdString();
}

TEST_F(PhotoPreviewTest, DecodesAnImageWithoutThumbnailToFitTheBox) {
    const QString path = Photo("IMG_0002.JPG", Filled({3000, 2000}, Qt::blue));
    const PhotoPreview preview = ReadPhotoPreview(path, kBox);
    EXPECT_EQ(preview.pictureSource, PhotoPreview::Picture::WholeImage);
    EXPECT_EQ(preview.picture.width(), 256);
    // At 3:2 the image is wider than the box, so the width sets the scale: 256 across gives 170.67
    // down, and 170 or 171 passes.
    EXPECT_NEAR(preview.picture.height(), 256 * 2 / 3.0, 1);
    EXPECT_TRUE(IsNear(Centre(preview.picture), Qt::blue));
}

// The thumbnail carries no orientation of its own: the photo's is applied to it,
// as Qt applies it to the image. A red mark in the stored top-left corner shows
// where it ends up.
struct OrientationCase {
    // 0 is not a valid Exif orientation; its row expects the same picture as 1, unturned.
    int orientation;
    bool portrait;
    bool markRight;
    bool markBottom;
};

class ThumbnailOrientation : public PhotoPreviewTest,
                             public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(ThumbnailOrientation, FollowsThePhotosOrientation) {
    const OrientationCase c = GetParam();
    QImage thumbnail = Filled({160, 120}, Qt::green);
    // The painter is a temporary that ends with this statement, so it has let go of the image
    // before the thumbnail is written.
    QPainter(&thumbnail).fillRect(0, 0, 40, 30, Qt::red);
    const QString path = Photo("IMG_0003.JPG", Filled({640, 480}, Qt::blue));
    WriteExifThumbnail(path, thumbnail);
    WriteExifTags(path, {{"Exif.Image.Orientation", QString::number(c.orientation)}});

    const QImage picture = ReadPhotoPreview(path, kBox).picture;
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.height() > picture.width(), c.portrait)
        << picture.width() << "x" << picture.height();
    // Eight pixels in from the corner lies well inside the mark. Upright, the 40x30 mark grows by
    // 1.6 to 64x48; turned, the thumbnail is fitted to 144x192 and the mark is 36x48.
    const int x = c.markRight ? picture.width() - 8 : 8;
    const int y = c.markBottom ? picture.height() - 8 : 8;
    EXPECT_TRUE(IsNear(picture.pixelColor(x, y), Qt::red))
        << "orientation " << c.orientation << ": " << picture.pixelColor(x, y).name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Exif, ThumbnailOrientation,
    ::testing::Values(OrientationCase{1, false, false, false},
                      OrientationCase{2, false, true, false}, OrientationCase{3, false, true, true},
                      OrientationCase{4, false, false, true},
                      OrientationCase{5, true, false, false}, OrientationCase{6, true, true, false},
                      OrientationCase{7, true, true, true}, OrientationCase{8, true, false, true},
                      OrientationCase{0, false, false, false}));

TEST_F(PhotoPreviewTest, TimeIsTheOneTheOutputRunTakes) {
    const QString dated = Photo("IMG_0004.JPG", Filled({64, 48}, Qt::blue));
    WriteExifTags(dated, {{"Exif.Photo.DateTimeOriginal", "2016:05:12 10:22:33"}});
    const QString undated = Photo("IMG_0005.JPG", Filled({64, 48}, Qt::blue));
    // The extra minute tells this file time apart from the Exif time of the other photo.
    SetModificationTime(undated, kTaken.addSecs(60));

    const PhotoPreview fromExif = ReadPhotoPreview(dated, kBox);
    EXPECT_EQ(fromExif.timeSource, PhotoPreview::Time::ExifDate);
    EXPECT_EQ(ToMilliseconds(fromExif.time), ToMilliseconds(ToDateTimeValue(kTaken)));
    // With the plugin loaded, a photo without an Exif date is reported as such and its file time
    // is not used instead.
    EXPECT_EQ(ReadPhotoPreview(undated, kBox).timeSource, PhotoPreview::Time::NoExifDate);

    // Without the plugin the run takes file times.
    ExifPluginStateGuard withoutPlugin;
    const PhotoPreview fromFile = ReadPhotoPreview(undated, kBox);
    EXPECT_EQ(fromFile.timeSource, PhotoPreview::Time::FileTime);
    EXPECT_EQ(FromDateTimeValue(fromFile.time), kTaken.addSecs(60));
}

// Whatever lies in the folder under a photo's name: no picture where there is
// none, no time for what is no file, and never a wait on a pipe or a read of a
// whole huge file.
TEST_F(PhotoPreviewTest, HostileEntriesGiveNoPictureAndNeverHang) {
    const QString good = Photo("good.JPG", Filled({640, 480}, Qt::blue));
    WriteExifThumbnail(good, Filled({160, 120}, Qt::green));
    // The first 40 bytes of this photo make "headonly.JPG" below, which starts as a real photo
    // does but ends before any picture.
    const std::string goodBytes = ReadFile(good);

    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.JPG"));
    QFile huge(dir.filePath("huge.JPG"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // The literal is split because the E of "Exif" would otherwise be read as one more hex digit
    // of the escape before it. The length counts six escaped bytes and four letters.
    huge.write("\xFF\xD8\xFF\xE1\xFF\xFF"
               "Exif",
               10);
    // The first factor is a qint64 because 2147483648 is one more than a 32-bit int can hold.
    ASSERT_TRUE(huge.resize(qint64(2) * 1024 * 1024 * 1024)); // sparse: costs no disk
    huge.close();

    struct Entry {
        QString path;
        // True for an ordinary file however broken its content: it must still report some time
        // source, while the other entries must report None.
        bool isFile;
    };
    std::vector<Entry> entries{
        {WriteFile(dir, "empty.JPG", ""), true},
        {WriteFile(dir, "text.JPG", "not a photo at all"), true},
        {WriteFile(dir, "headonly.JPG", goodBytes.substr(0, 40)), true},
        {huge.fileName(), true},
        {dir.filePath("folder.JPG"), false},
        {dir.filePath("missing.JPG"), false},
    };
#if !defined(_WIN32)
    // Opening a pipe to read normally blocks until someone opens it to write, and nobody does
    // here, so a reader that tried would hang the test.
    const QString pipe = dir.filePath("pipe.JPG");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    entries.push_back({pipe, false});
#endif
    for (const Entry& entry : entries) {
        const PhotoPreview preview = ReadPhotoPreview(entry.path, kBox);
        const std::string name = QFileInfo(entry.path).fileName().toStdString();
        EXPECT_EQ(preview.pictureSource, PhotoPreview::Picture::None) << name;
        EXPECT_TRUE(preview.picture.isNull()) << name;
        EXPECT_EQ(preview.timeSource != PhotoPreview::Time::None, entry.isFile) << name;
    }
}

TEST_F(PhotoPreviewTest, LoaderHandsOnOnlyTheLastRequest) {
    QStringList paths;
    for (int i = 0; i < 6; ++i)
        paths << Photo(QStringLiteral("IMG_%1.JPG").arg(i), Filled({1600, 1200}, Qt::blue));
    PhotoPreviewLoader loader(kBox);
    QStringList shown;
    QObject::connect(&loader, &PhotoPreviewLoader::Ready,
                     [&shown](const PhotoPreview& preview) { shown << preview.path; });
    // The user runs down the list faster than photos are read.
    for (const QString& path : paths)
        loader.Request(path);
    ASSERT_TRUE(QTest::qWaitFor([&shown] { return !shown.isEmpty(); }, 10000));
    // The wait ends at the first delivery; one more pass lets a result queued behind it arrive
    // too, which would fail the comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, QStringList{paths.last()});
}

// The user moves on to a folder, or closes the dialog, before the photo is read.
TEST_F(PhotoPreviewTest, LoaderCancelledOrGoneBeforeItsPhotoIsReadDeliversNothing) {
    const QString path = Photo("IMG_0006.JPG", Filled({3000, 2000}, Qt::blue));
    // Declared outside the loader's scope because the handler refers to it and it is checked after
    // the loader is gone.
    int shown = 0;
    {
        PhotoPreviewLoader loader(kBox);
        QObject::connect(&loader, &PhotoPreviewLoader::Ready, [&shown] { ++shown; });
        loader.Request(path);
        loader.Cancel();
        // Runs the event loop for a while, so that a result delivered despite the cancel would be
        // counted.
        QTest::qWait(200);
        EXPECT_EQ(shown, 0);
        // Left pending on purpose: the scope ends at once, so the loader is destroyed right after
        // being asked, and events still queued are then run below.
        loader.Request(path);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 0);
}

} // namespace
