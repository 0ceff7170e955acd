#include "PhotoPreview.h"

#include "ExifDll.h"
#include "ExifThumbnail.h"
#include "PhotoFiles.h"
#include "RegularFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <optional>

namespace {

// A JPEG's metadata, its thumbnail with it, comes before the image data.
constexpr qint64 kMetadataBytes = 4 * 1024 * 1024;
// Enough for the photos of any ordinary camera; a larger file shows its top part.
constexpr qint64 kImageBytes = 32 * 1024 * 1024;

// Through RegularFile, so a name swapped for a pipe or a device cannot hold the
// reader up.
std::optional<QByteArray> ReadFileHead(const QString& path, qint64 limit) {
    RegularFile file(path);
    if (!file.IsOpen())
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(std::min<qint64>(limit, file.Size())), '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        const std::int64_t part = file.Read(bytes.data() + got, bytes.size() - got);
        if (part <= 0)
            break;
        got += part;
    }
    bytes.truncate(got);
    return bytes;
}

// The photo's EXIF orientation applied, as Qt applies it to the image itself:
// mirrored first, then turned clockwise.
QImage Oriented(const QImage& image, int orientation) {
    const bool mirror = orientation == 2 || orientation == 3 || orientation == 7;
    const bool flip = orientation == 3 || orientation == 4 || orientation == 5;
    const int turn = orientation >= 5 && orientation <= 7 ? 90 : orientation == 8 ? 270 : 0;
    QImage result = image.mirrored(mirror, flip);
    return turn == 0 ? result : result.transformed(QTransform().rotate(turn));
}

QImage FitInto(const QImage& image, QSize box) {
    if (image.isNull() || box.isEmpty())
        return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Decodes at the size it is shown at: a JPEG's decoder then skips most of the
// work. The size applies before the orientation, so a turned photo is fitted
// again. Qt's allocation limit refuses absurd dimensions.
QImage DecodeToFit(const QByteArray& bytes, QSize box, bool applyOrientation) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(applyOrientation);
    const QSize full = reader.size();
    if (full.isValid() && !box.isEmpty())
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
    return FitInto(reader.read(), box);
}

void ReadPicture(const QString& path, QSize box, PhotoPreview& preview) {
    const std::optional<QByteArray> head = ReadFileHead(path, kMetadataBytes);
    if (!head)
        return;
    const ExifThumbnail thumbnail =
        ReadExifThumbnail(reinterpret_cast<const unsigned char*>(head->constData()),
                          static_cast<size_t>(head->size()));
    if (!thumbnail.bytes.empty()) {
        const QImage picture =
            DecodeToFit(QByteArray(reinterpret_cast<const char*>(thumbnail.bytes.data()),
                                   static_cast<qsizetype>(thumbnail.bytes.size())),
                        box, false);
        if (!picture.isNull()) {
            preview.picture = FitInto(Oriented(picture, thumbnail.orientation), box);
            preview.pictureSource = PhotoPreview::Picture::ExifThumbnail;
            return;
        }
    }
    const std::optional<QByteArray> image =
        head->size() < kMetadataBytes ? head : ReadFileHead(path, kImageBytes);
    if (!image)
        return;
    preview.picture = DecodeToFit(*image, box, true);
    if (!preview.picture.isNull())
        preview.pictureSource = PhotoPreview::Picture::WholeImage;
}

void ReadTime(const QString& path, PhotoPreview& preview) {
    if (ExifReadDateProc != nullptr) {
        preview.time = ExifReadDate(path);
        preview.timeSource = HasNoExifDate(preview.time) ? PhotoPreview::Time::NoExifDate
                                                         : PhotoPreview::Time::ExifDate;
        return;
    }
    preview.time = FileModificationTime(path);
    if (preview.time != 0)
        preview.timeSource = PhotoPreview::Time::FileTime;
}

} // namespace

PhotoPreview ReadPhotoPreview(const QString& path, QSize box) {
    PhotoPreview preview;
    preview.path = path;
    // The plugin opens what it is given; only a regular file is given to it.
    if (!QFileInfo(path).isFile())
        return preview;
    ReadPicture(path, box, preview);
    ReadTime(path, preview);
    return preview;
}

// ---------------------------------------------------------------------------

PhotoPreviewLoader::PhotoPreviewLoader(QSize box, QObject* parent) : QObject(parent), box_(box) {
    // One photo at a time: the plugin may not be safe on several threads, and
    // while the dialog is open this thread is its only caller.
    reader_.setMaxThreadCount(1);
}

PhotoPreviewLoader::~PhotoPreviewLoader() {
    Cancel();
    reader_.waitForDone();
}

void PhotoPreviewLoader::Cancel() {
    ++latest_;
    reader_.clear();
}

void PhotoPreviewLoader::Request(const QString& path) {
    const quint64 ticket = ++latest_;
    // A photo still waiting its turn is no longer the highlighted one.
    reader_.clear();
    reader_.start([this, path, ticket] {
        if (ticket != latest_)
            return;
        PhotoPreview preview = ReadPhotoPreview(path, box_);
        QMetaObject::invokeMethod(
            this,
            [this, ticket, preview = std::move(preview)] {
                if (ticket == latest_)
                    emit Ready(preview);
            },
            Qt::QueuedConnection);
    });
}
