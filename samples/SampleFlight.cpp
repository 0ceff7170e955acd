#include "SampleFlight.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <exiv2/exiv2.hpp>

#include <stdexcept>

namespace {

[[noreturn]] void Fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail(QStringLiteral("cannot write %1").arg(path));
}

QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

} // namespace

QByteArray MinimalJpeg() {
    static const QByteArray bytes = [] {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(QColor(120, 80, 160));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPG", 80))
            Fail(QStringLiteral("the JPEG image writer is not available"));
        return jpeg;
    }();
    return bytes;
}

void WriteExifTags(const QString& path, const std::vector<std::pair<QString, QString>>& tags) {
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        for (const auto& [key, value] : tags)
            exif[key.toStdString()] = value.toStdString();
        image->setExifData(exif);
        image->writeMetadata();
    } catch (const std::exception& error) {
        Fail(QStringLiteral("cannot write EXIF data into %1: %2")
                 .arg(path, QString::fromUtf8(error.what())));
    }
}

void WriteSampleJpeg(const QString& path, const std::optional<QDateTime>& dateTimeOriginal,
                     const QString& subSeconds) {
    WriteBytes(path, MinimalJpeg());
    if (!dateTimeOriginal)
        return;
    std::vector<std::pair<QString, QString>> tags{
        {QStringLiteral("Exif.Photo.DateTimeOriginal"),
         dateTimeOriginal->toString(QStringLiteral("yyyy:MM:dd HH:mm:ss"))}};
    if (!subSeconds.isEmpty())
        tags.emplace_back(QStringLiteral("Exif.Photo.SubSecTimeOriginal"), subSeconds);
    WriteExifTags(path, tags);
}

void SetModificationTime(const QString& path, const QDateTime& time) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(time, QFileDevice::FileModificationTime))
        Fail(QStringLiteral("cannot set the file time of %1").arg(path));
}

QString TriggerLogText(const std::vector<QDateTime>& triggerTimes) {
    QString text = QStringLiteral(
        "#Counter;Time;Longitude;Latitude;GPSAltitude[m](raw);BaroAltitude[m];Compass[deg]\r\n");
    for (size_t i = 0; i < triggerTimes.size(); ++i) {
        const double step = static_cast<double>(i);
        text += QString::number(i + 1) + QLatin1Char(';') +
                triggerTimes[i].toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char(';') +
                Fixed(10.0001 + 0.0002 * step, 4) + QLatin1Char(';') +
                Fixed(50.0002 + 0.0002 * step, 4) + QLatin1Char(';') +
                Fixed(100.5 + 0.1 * step, 1) + QLatin1Char(';') + Fixed(12.5 + 0.1 * step, 1) +
                QLatin1Char(';') + Fixed(271.0 - 0.5 * step, 1) + QStringLiteral("\r\n");
    }
    return text;
}

SampleFlight WriteSampleFlight(const QString& folder, const SampleFlightSpec& spec) {
    SampleFlight flight;
    const QDir root(folder);
    if (!root.mkpath(QStringLiteral("photos")))
        Fail(QStringLiteral("cannot create %1/photos").arg(folder));
    flight.photoFolder = root.absoluteFilePath(QStringLiteral("photos")) + QLatin1Char('/');
    flight.logPath = root.absoluteFilePath(spec.logName);

    for (int event = 1; event <= spec.events; ++event)
        flight.triggerTimes.push_back(
            spec.firstTrigger.addSecs(qint64(event - 1) * spec.secondsBetweenEvents));
    WriteBytes(flight.logPath, TriggerLogText(flight.triggerTimes).toUtf8());

    int number = spec.firstPhotoNumber;
    const auto takePhoto = [&](const QDateTime& logTime, int event) {
        const QDateTime cameraTime = logTime.addMSecs(spec.cameraClockOffsetMs);
        const QString path = flight.photoFolder + spec.photoPrefix +
                             QStringLiteral("%1").arg(number++, 4, 10, QLatin1Char('0')) +
                             spec.photoSuffix;
        WriteSampleJpeg(path, cameraTime);
        SetModificationTime(path, cameraTime);
        flight.photoPaths << path;
        flight.photoEvents.push_back(event);
    };
    for (int event = 1; event <= spec.events; ++event) {
        const QDateTime& logTime = flight.triggerTimes[size_t(event - 1)];
        if (event != spec.missedTrigger)
            takePhoto(logTime, event);
        if (event == spec.extraPhotoAfter)
            takePhoto(logTime.addMSecs(qint64(spec.secondsBetweenEvents) * 500), 0);
    }
    return flight;
}
