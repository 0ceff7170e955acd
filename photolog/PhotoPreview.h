#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>

// What the photo dialog shows of the highlighted photo: a small picture, so the
// user knows the shot, and the time the output run would take for it, so the user
// can find the one taken at the start counter's trigger.
struct PhotoPreview {
    enum class Picture { None, ExifThumbnail, WholeImage };
    enum class Time { None, ExifDate, NoExifDate, FileTime };

    QString path;
    QImage picture; // scaled to fit the box asked for; null with Picture::None
    Picture pictureSource = Picture::None;
    Time timeSource = Time::None;
    double time = 0; // date-time value, with Time::ExifDate and Time::FileTime
};

// Reads a photo's preview. The file is hostile: only a regular file is read, and
// only its first MiBs; the EXIF thumbnail when it has one, else the image itself
// decoded at reduced size. The time is the EXIF plugin's when the plugin is in
// use, else the file time, as in the output run.
PhotoPreview ReadPhotoPreview(const QString& path, QSize box);

// Reads previews on a thread of its own, so a large or slow file never holds up
// the dialog, and hands on only the one last asked for.
class PhotoPreviewLoader : public QObject {
    Q_OBJECT
public:
    explicit PhotoPreviewLoader(QSize box, QObject* parent = nullptr);
    // Waits for the photo being read, which the bounded read keeps short.
    ~PhotoPreviewLoader() override;

    void Request(const QString& path);
    // Nothing asked for so far is handed on.
    void Cancel();

signals:
    // On the loader's thread, for the latest request only.
    void Ready(const PhotoPreview& preview);

private:
    QSize box_;
    std::atomic<quint64> latest_{0};
    QThreadPool reader_;
};
