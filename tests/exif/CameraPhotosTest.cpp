/*
 * Checks that the camera photos, once stamped with a chosen capture time, show that time to
 * libexiv2 and keep their size in bytes. DateOf hands a photo's bytes to libexiv2, and the value
 * it reads is held against kTaken's date and time written out as EXIF text, in whole seconds.
 */
#include "CameraPhotos.h"
#include "ExifDate.h"
#include "Libexiv2Date.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

Libexiv2Date DateOf(const QByteArray& photo) {
    return ReadDateWithLibexiv2(reinterpret_cast<const unsigned char*>(photo.constData()),
                                static_cast<size_t>(photo.size()));
}

const QDateTime kTaken(QDate(2016, 5, 12), QTime(10, 22, 33, 450));

// libexiv2 reads the stamped time from every camera photo; the phone photo has
// no sub-second tag, the other only the image's date.
TEST(CameraPhotos, CarryTheTimeTheyAreStampedWith) {
    // Pins the list, so that the loop below can't pass by running over no photos.
    ASSERT_EQ(CameraPhotoNames(), (QStringList{"icc_xmp.jpg", "phone.jpg"}));
    for (const QString& name : CameraPhotoNames()) {
        const QByteArray photo = CameraPhoto(name);
        const QByteArray stamped = WithCaptureTime(photo, kTaken);
        EXPECT_EQ(stamped.size(), photo.size());
        const Libexiv2Date read = DateOf(stamped);
        EXPECT_FALSE(read.failed);
        EXPECT_EQ(read.value, ExifDateValue("2016:05:12 10:22:33")) << name.toStdString();
    }
}

TEST(CameraPhotos, AreWrittenPaddedToTheirSize) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("IMG_0001.JPG");
    WriteCameraPhoto(path, CameraPhoto(kPhoneCameraPhoto), kTaken);
    EXPECT_EQ(QFileInfo(path).size(), kCameraPhotoBytes);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the first 128 KiB go to libexiv2, so the date has to be found there, whatever the
    // file's full size.
    EXPECT_EQ(DateOf(file.read(128 * 1024)).value, ExifDateValue("2016:05:12 10:22:33"));
}

TEST(CameraPhotos, WithoutADateToOverwriteIsAnError) {
    // The four bytes are a JPEG's start and end markers alone, with no EXIF block between them.
    EXPECT_THROW(WithCaptureTime(QByteArray("\xFF\xD8\xFF\xD9", 4), kTaken), std::runtime_error);
}

} // namespace
