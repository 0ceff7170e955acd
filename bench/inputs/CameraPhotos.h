#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Real cameras' photos for the benchmarks: the heads of a few JPEGs with the
// EXIF blocks their cameras wrote (maker note, thumbnail, ICC profile, XMP),
// kept in camera/ beside this file with their licence in camera/NOTICE. Each
// copy gets its own capture time, written over the camera's in place, and is
// padded to the size of a real photo.

// What a survey camera's photo weighs.
constexpr qint64 kCameraPhotoBytes = 6'000'000;

// The phone photo with a 30 KB EXIF block (5 KB maker note, 18 KB thumbnail).
const QString kPhoneCameraPhoto = QStringLiteral("phone.jpg");

// The file names of the camera photos, and the path of one of them.
QStringList CameraPhotoNames();
QString CameraPhotoPath(const QString& name);

// The bytes of a camera photo. Throws std::runtime_error when it cannot be read.
QByteArray CameraPhoto(const QString& name);

// The photo with every capture-time tag it holds (DateTimeOriginal,
// DateTimeDigitized, DateTime and their sub-second digits) overwritten with the
// given time, each in the bytes the camera gave it. Throws std::runtime_error
// when the photo holds no date tag to overwrite.
QByteArray WithCaptureTime(QByteArray photo, const QDateTime& time);

// Writes the photo stamped with the time and padded to `bytes`: the first
// 256 KiB (what a reader and the kernel's read-ahead touch) as real data, the
// rest as a hole. Throws std::runtime_error when it cannot be written.
void WriteCameraPhoto(const QString& path, const QByteArray& photo, const QDateTime& time,
                      qint64 bytes = kCameraPhotoBytes);
