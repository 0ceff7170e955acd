/*
 * Turns one real camera photo into many that differ in capture time. The time is written over the
 * bytes of the existing EXIF values, so no offset or length inside the JPEG changes. The stamped
 * copy is then lengthened with filler and a hole to the weight of a full photo. A photo without a
 * usable date value is refused before its file is opened.
 */
#include "CameraPhotos.h"

#include "CaptureTimeTags.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr uint16_t kTypeAscii = 2;
constexpr qint64 kRealBytes = 256 * 1024;
constexpr qsizetype kDateChars = 19; // "YYYY:MM:DD HH:MM:SS"

void Fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

bool IsText(const ExifTagValue& value) {
    return value.present && value.type == kTypeAscii;
}

// Writes the text over the value's bytes, its last byte (the NUL) kept; digits
// past the text's end are zeros, as a longer fraction of a second is.
void Overwrite(QByteArray& photo, const ExifTagValue& value, const QByteArray& text, char pad) {
    // A value of 7 bytes has room for 6 digits, so 237 ms becomes 237000; one of 3 bytes takes
    // only 23.
    const qsizetype room = static_cast<qsizetype>(value.size) - 1;
    for (qsizetype i = 0; i < room; ++i)
        photo[static_cast<qsizetype>(value.offset) + i] = i < text.size() ? text[i] : pad;
}

} // namespace

QStringList CameraPhotoNames() {
    return QDir(QStringLiteral(QUINDLE_CAMERA_PHOTOS))
        .entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
}

QString CameraPhotoPath(const QString& name) {
    return QDir(QStringLiteral(QUINDLE_CAMERA_PHOTOS)).filePath(name);
}

QByteArray CameraPhoto(const QString& name) {
    QFile file(CameraPhotoPath(name));
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read %1").arg(file.fileName()));
    return file.readAll();
}

QByteArray WithCaptureTime(QByteArray photo, const QDateTime& time) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(photo.constData());
    // The tags are used by offset, not by pointer: the first write below may move the array's data
    // to a new place, and the offsets still fit.
    const CaptureTimeTags tags = FindCaptureTimeTags(bytes, static_cast<size_t>(photo.size()));
    const QByteArray date = time.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1();
    const QByteArray milliseconds = time.toString(QStringLiteral("zzz")).toLatin1();
    bool stamped = false;
    for (const ExifDateTag& tag : tags.dates) {
        // At least 20 bytes, so that the full date and its closing NUL fit; a shorter value is
        // left as it was.
        if (IsText(tag.date) && tag.date.size > kDateChars) {
            Overwrite(photo, tag.date, date, ' ');
            stamped = true;
        }
        // Sub-second digits are optional and do not count as a stamp: a photo with these alone is
        // still refused.
        if (IsText(tag.subSeconds) && tag.subSeconds.size > 1)
            Overwrite(photo, tag.subSeconds, milliseconds, '0');
    }
    if (!stamped)
        Fail(QStringLiteral("the photo holds no capture date to overwrite"));
    return photo;
}

void WriteCameraPhoto(const QString& path, const QByteArray& photo, const QDateTime& time,
                      qint64 bytes) {
    QByteArray head = WithCaptureTime(photo, time);
    // Filler after the image's end that no reader looks at, but real bytes.
    const QByteArray filler = photo.right(std::min<qsizetype>(photo.size(), 4096));
    // Stops at the smaller of the size asked and 256 KiB; a photo already that long gets no
    // filler.
    while (head.size() < std::min(bytes, kRealBytes))
        head += filler;
    // Cuts the last filler piece to length, but never into the photo itself.
    head.truncate(std::max<qsizetype>(photo.size(), std::min(bytes, kRealBytes)));
    QFile file(path);
    // Growing the file past the written bytes makes the hole: a 40 KB photo asked at 6,000,000
    // bytes has 262,144 written and the rest reads as zeros. A photo larger than asked keeps its
    // own size.
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size() ||
        !file.resize(std::max<qint64>(bytes, head.size())))
        Fail(QStringLiteral("cannot write %1").arg(path));
}
