#include "SampleFlight.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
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

QString LogText(const std::vector<QDateTime>& triggerTimes,
                const std::vector<TriggerPosition>& positions, int degreeDecimals,
                int firstCounter) {
    if (positions.size() < triggerTimes.size())
        Fail(QStringLiteral("a position is missing for a trigger event"));
    QString text = QStringLiteral(
        "#Counter;Time;Longitude;Latitude;GPSAltitude[m](raw);BaroAltitude[m];Compass[deg]\r\n");
    for (size_t i = 0; i < triggerTimes.size(); ++i) {
        const TriggerPosition& at = positions[i];
        text += QString::number(firstCounter + static_cast<qint64>(i)) + QLatin1Char(';') +
                triggerTimes[i].toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char(';') +
                Fixed(at.longitude, degreeDecimals) + QLatin1Char(';') +
                Fixed(at.latitude, degreeDecimals) + QLatin1Char(';') + Fixed(at.gpsAltitude, 1) +
                QLatin1Char(';') + Fixed(at.baroAltitude, 1) + QLatin1Char(';') +
                Fixed(at.compass, 1) + QStringLiteral("\r\n");
    }
    return text;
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
        Exiv2::XmpData xmp = image->xmpData();
        for (const auto& [key, value] : tags) {
            if (key.startsWith(QStringLiteral("Xmp.")))
                xmp[key.toStdString()] = value.toStdString();
            else
                exif[key.toStdString()] = value.toStdString();
        }
        image->setExifData(exif);
        image->setXmpData(xmp);
        image->writeMetadata();
    } catch (const std::exception& error) {
        Fail(QStringLiteral("cannot write EXIF data into %1: %2")
                 .arg(path, QString::fromUtf8(error.what())));
    }
}

void WriteExifThumbnail(const QString& path, const QImage& thumbnail) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!thumbnail.save(&buffer, "JPG", 90))
        Fail(QStringLiteral("cannot encode the thumbnail for %1").arg(path));
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        Exiv2::ExifThumb(exif).setJpegThumbnail(
            reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), static_cast<long>(jpeg.size()));
        image->setExifData(exif);
        image->writeMetadata();
    } catch (const std::exception& error) {
        Fail(QStringLiteral("cannot write the thumbnail into %1: %2")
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

std::vector<std::pair<QString, QByteArray>> ExifDateSamples() {
    const QDateTime taken(QDate(2016, 5, 12), QTime(10, 25, 50));
    const QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("photo.jpg"));
    const auto bytes = [&path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            Fail(QStringLiteral("cannot read %1").arg(path));
        return file.readAll();
    };
    std::vector<std::pair<QString, QByteArray>> samples;
    samples.emplace_back(QStringLiteral("no-exif.jpg"), MinimalJpeg());
    WriteSampleJpeg(path, taken);
    samples.emplace_back(QStringLiteral("original.jpg"), bytes());
    WriteSampleJpeg(path, taken, QStringLiteral("45"));
    samples.emplace_back(QStringLiteral("subseconds.jpg"), bytes());
    WriteSampleJpeg(path, std::nullopt);
    WriteExifTags(path, {{QStringLiteral("Exif.Image.DateTime"), QStringLiteral("2016-05-12 10:25:50")}});
    samples.emplace_back(QStringLiteral("image-date.jpg"), bytes());
    WriteSampleJpeg(path, std::nullopt);
    WriteExifTags(path, {{QStringLiteral("Exif.Photo.DateTimeOriginal"), QStringLiteral("0000:00:00 00:00:00")},
                         {QStringLiteral("Exif.Photo.DateTimeDigitized"), QStringLiteral("2016:05:12 10:25:51")}});
    samples.emplace_back(QStringLiteral("blanked-original.jpg"), bytes());
    return samples;
}

void SetModificationTime(const QString& path, const QDateTime& time) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(time, QFileDevice::FileModificationTime))
        Fail(QStringLiteral("cannot set the file time of %1").arg(path));
}

std::vector<TriggerPosition> LinePositions(int events) {
    std::vector<TriggerPosition> positions;
    for (int i = 0; i < events; ++i) {
        const double step = static_cast<double>(i);
        positions.push_back({10.0001 + 0.0002 * step, 50.0002 + 0.0002 * step, 100.5 + 0.1 * step,
                             12.5 + 0.1 * step, 271.0 - 0.5 * step});
    }
    return positions;
}

std::vector<TriggerPosition> LawnMowerPositions(int events, int eventsPerLeg) {
    // A field near Lake Constance; a degree of latitude is 111.32 km, one of
    // longitude that times the cosine of the latitude.
    constexpr double kStartLongitude = 9.1735210;
    constexpr double kStartLatitude = 47.6779340;
    constexpr double kMetresPerDegree = 111320.0;
    constexpr double kEventSpacing = 25.0;
    constexpr double kLegSpacing = 30.0;
    const double metresPerLongitude =
        kMetresPerDegree * std::cos(kStartLatitude * std::numbers::pi / 180.0);
    const int perLeg = std::max(eventsPerLeg, 1);
    std::vector<TriggerPosition> positions;
    for (int i = 0; i < events; ++i) {
        const int leg = i / perLeg;
        const int along = leg % 2 == 0 ? i % perLeg : perLeg - 1 - i % perLeg;
        const double wander = std::sin(i * 1.7);
        positions.push_back({kStartLongitude + leg * kLegSpacing / metresPerLongitude,
                             kStartLatitude + along * kEventSpacing / kMetresPerDegree,
                             452.3 + 0.4 * wander, 60.0 + 0.3 * std::cos(i * 2.3),
                             std::fmod((leg % 2 == 0 ? 361.5 : 181.5) + 2.0 * wander, 360.0)});
    }
    return positions;
}

QString TriggerLogText(const std::vector<QDateTime>& triggerTimes, int firstCounter) {
    return LogText(triggerTimes, LinePositions(static_cast<int>(triggerTimes.size())), 4,
                   firstCounter);
}

// A survey needs its positions to the centimetre.
QString TriggerLogText(const std::vector<QDateTime>& triggerTimes,
                       const std::vector<TriggerPosition>& positions, int firstCounter) {
    return LogText(triggerTimes, positions, 7, firstCounter);
}

SampleFlight WriteSampleFlight(const QString& folder, const SampleFlightPlan& plan) {
    SampleFlight flight;
    const QDir root(folder);
    if (!root.mkpath(QStringLiteral("photos")))
        Fail(QStringLiteral("cannot create %1/photos").arg(folder));
    flight.photoFolder = root.absoluteFilePath(QStringLiteral("photos")) + QLatin1Char('/');
    flight.logPath = root.absoluteFilePath(plan.logName);

    for (int event = 1; event <= plan.events; ++event)
        flight.triggerTimes.push_back(
            plan.firstTrigger.addSecs(qint64(event - 1) * plan.secondsBetweenEvents));
    const QString logText =
        plan.pattern == FlightPattern::LawnMower
            ? TriggerLogText(flight.triggerTimes,
                             LawnMowerPositions(plan.events, plan.eventsPerLeg), plan.firstCounter)
            : TriggerLogText(flight.triggerTimes, plan.firstCounter);
    WriteBytes(flight.logPath, logText.toUtf8());

    int number = plan.firstPhotoNumber;
    const auto nextName = [&] {
        const QString name = plan.photoPrefix +
                             QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')) +
                             plan.photoSuffix;
        number = plan.cameraCounterWraps && number == 9999 ? 1 : number + 1;
        return name;
    };
    const auto takePhotoNamed = [&](const QString& name, const QDateTime& logTime, int event) {
        const QDateTime cameraTime = logTime.addMSecs(plan.cameraClockOffsetMs);
        const QString path = flight.photoFolder + name;
        if (plan.writePhoto) {
            plan.writePhoto(path, cameraTime);
        } else {
            // Cameras keep the fraction of a second in its own tag, as the file time does.
            const int ms = cameraTime.time().msec();
            WriteSampleJpeg(path, cameraTime,
                            ms == 0 ? QString()
                                    : QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0')));
        }
        SetModificationTime(path, cameraTime);
        flight.photoPaths << path;
        flight.photoEvents.push_back(event);
    };
    const auto takePhoto = [&](const QDateTime& logTime, int event) {
        takePhotoNamed(nextName(), logTime, event);
    };
    for (int event = 1; event <= plan.events; ++event) {
        const QDateTime& logTime = flight.triggerTimes[size_t(event - 1)];
        if (event != plan.missedTrigger)
            takePhoto(logTime, event);
        if (event == plan.extraPhotoAfter)
            takePhoto(logTime.addMSecs(qint64(plan.secondsBetweenEvents) * 500), 0);
        if (event == plan.strayPhotoNear)
            takePhotoNamed(QStringLiteral("DSC_0001.JPG"), logTime.addMSecs(1200), 0);
    }
    return flight;
}
