/*
 * Makes sample flights on disk: a trigger log and photos whose EXIF dates, file times and GPS
 * positions fit it. WriteSampleFlight works out the trigger times and positions first, writes the
 * log from them, and then takes the photos from the same values, shifted by the camera's clock
 * offset and blurred by GpsNoise. WriteScaleFlight makes large flights quickly by patching the
 * date in one photo's bytes, and ExifDateSamples gives single photos with different date tags.
 * Photos are built in layers: a bare JPEG, then tags, then the file time, which has to come last.
 * Failed writes and encodings end in Fail, which throws.
 */
#include "SampleFlight.h"

#include "SampleFlightLogs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>

namespace {

// Throws std::runtime_error; as it never returns, callers need no return or else after it.
[[noreturn]] void Fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// Replaces an existing file, but QFile makes no folders, so the callers create theirs first.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail(QStringLiteral("cannot write %1").arg(path));
}

// Uses a decimal point whatever the system's language, as the log's columns need.
QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// An angle as EXIF writes it: degrees, minutes and seconds to 1e-6".
QString DegreesMinutesSeconds(double degrees) {
    // Takes an angle of zero or more, since the direction goes into a tag of its own. 47.677934
    // gives 47 degrees, 40 minutes (0.677934 x 60 = 40.67604) and 40.5624 seconds, written "47/1
    // 40/1 40562400/1000000".
    const double whole = std::floor(degrees);
    const double minutes = std::floor((degrees - whole) * 60);
    const double seconds = ((degrees - whole) * 60 - minutes) * 60;
    return QStringLiteral("%1/1 %2/1 %3/1000000")
        .arg(whole, 0, 'f', 0)
        .arg(minutes, 0, 'f', 0)
        .arg(std::llround(seconds * 1e6));
}

// The receiver's noise: a normal step of the given spread in either axis.
class GpsNoise {
public:
    // Degrees of latitude and longitude at about this latitude.
    std::pair<double, double> Step(double latitude) {
        constexpr double kMetresPerDegree = 111320.0;
        // North is drawn before east; swapping the two would change every position made from the
        // fixed seed.
        const double north = Normal() * kCameraGpsNoiseMetres / kMetresPerDegree;
        // Degrees of longitude shrink with the cosine of the latitude: at 60 degrees a metre east
        // is twice as many degrees as a metre north.
        const double east = Normal() * kCameraGpsNoiseMetres /
                            (kMetresPerDegree * std::cos(latitude * std::numbers::pi / 180.0));
        return {north, east};
    }

private:
    // Box-Muller on the generator's own numbers, the same on every system.
    double Normal() {
        // The generator gives 0 to 2^32 - 1; the half added keeps u above 0, where the logarithm
        // would be infinite, and below 1.
        const double u = (static_cast<double>(random_()) + 0.5) / 4294967296.0;
        const double v = (static_cast<double>(random_()) + 0.5) / 4294967296.0;
        return std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi * v);
    }
    // A fixed seed, so each new GpsNoise repeats the same steps and the same plan gets the same
    // camera positions again.
    std::mt19937 random_{20160512};
};

// Shared by both TriggerLogText functions, which differ in where the positions come from and in
// how many decimals they keep.
QString LogText(const std::vector<QDateTime>& triggerTimes,
                const std::vector<TriggerPosition>& positions, int degreeDecimals,
                int firstCounter) {
    // Positions beyond the last trigger time are ignored; too few would be read past the end.
    if (positions.size() < triggerTimes.size())
        Fail(QStringLiteral("a position is missing for a trigger event"));
    // The rows below must keep this order of columns, and lines end in CR LF.
    QString text = QStringLiteral(
        "#Counter;Time;Longitude;Latitude;GPSAltitude[m](raw);BaroAltitude[m];Compass[deg]\r\n");
    for (size_t i = 0; i < triggerTimes.size(); ++i) {
        const TriggerPosition& at = positions[i];
        // Added as 64-bit numbers, so a high first counter cannot overflow. The time is cut to
        // whole seconds, which is why WriteSampleFlight adds no milliseconds for this kind of log.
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

// Encoded once and kept; later calls return the same bytes. If encoding throws, the static stays
// unset and the next call tries again.
QByteArray MinimalJpeg() {
    static const QByteArray bytes = [] {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(QColor(120, 80, 160));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // Qt writes JPEG through an image plugin, which an installation may lack.
        if (!image.save(&buffer, "JPG", 80))
            Fail(QStringLiteral("the JPEG image writer is not available"));
        return jpeg;
    }();
    return bytes;
}

// Adds to the tags a file already has, so calls can follow one another: WriteGpsPosition keeps the
// date WriteSampleJpeg put there. The file must already be an image Exiv2 can read.
void WriteExifTags(const QString& path, const std::vector<std::pair<QString, QString>>& tags) {
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        // Without this the image would seem to have no tags, and writing would drop those in the
        // file.
        image->readMetadata();
        // These are copies; changes reach the file only after they are set back and writeMetadata
        // is called.
        Exiv2::ExifData exif = image->exifData();
        Exiv2::XmpData xmp = image->xmpData();
        for (const auto& [key, value] : tags) {
            // The key's prefix chooses the block: "Xmp." keys go to XMP, all others to EXIF.
            if (key.startsWith(QStringLiteral("Xmp.")))
                xmp[key.toStdString()] = value.toStdString();
            else
                exif[key.toStdString()] = value.toStdString();
        }
        image->setExifData(exif);
        image->setXmpData(xmp);
        image->writeMetadata();
    } catch (const std::exception& error) {
        // Both texts go into one arg call, so a percent sign in the path is not taken for a place
        // to fill.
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
    // As in WriteExifTags, the metadata is read first so that the date and other tags survive.
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        // ExifThumb works on the `exif` copy, so the copy has to be set back into the image
        // afterwards.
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
    // Replaces the whole file, so tags from an earlier use of the same path are gone;
    // ExifDateSamples builds one sample after another on this.
    WriteBytes(path, MinimalJpeg());
    // Without a date the photo stays free of tags, and `subSeconds` is ignored.
    if (!dateTimeOriginal)
        return;
    std::vector<std::pair<QString, QString>> tags{
        {QStringLiteral("Exif.Photo.DateTimeOriginal"),
         dateTimeOriginal->toString(QStringLiteral("yyyy:MM:dd HH:mm:ss"))}};
    // EXIF dates end at whole seconds; the fraction has its own tag, written only when there is
    // one.
    if (!subSeconds.isEmpty())
        tags.emplace_back(QStringLiteral("Exif.Photo.SubSecTimeOriginal"), subSeconds);
    WriteExifTags(path, tags);
}

void WriteScaleFlight(const QString& folder, int events, int photos) {
    const QDir root(folder);
    if (!root.mkpath(QStringLiteral("photos")))
        Fail(QStringLiteral("cannot create %1/photos").arg(folder));
    // Spread over days, as the time texts must stay valid however many events.
    const QDateTime first(QDate(2016, 5, 12), QTime(6, 0, 0), Qt::UTC);
    // One event a second: 100,000 events last 27 h 46 min 40 s and so run into the next day.
    std::vector<QDateTime> times;
    times.reserve(static_cast<size_t>(events));
    for (int event = 0; event < events; ++event)
        times.push_back(first.addSecs(event));
    WriteBytes(root.filePath(QStringLiteral("trigger.txt")), TriggerLogText(times).toUtf8());
    // One photo made through EXIF, the others its copies with the date text
    // put in its place: the text keeps its length.
    const QString model = root.filePath(QStringLiteral("model.jpg"));
    // Written beside the photos folder, not in it, so that it is never among the flight's photos.
    WriteSampleJpeg(model, first);
    QFile modelFile(model);
    if (!modelFile.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read %1").arg(model));
    const QByteArray bytes = modelFile.readAll();
    // Closed before the removal, as Windows does not delete a file that is still open.
    modelFile.close();
    QFile::remove(model);
    // Must match the format in WriteSampleJpeg, or the search below finds nothing. It always gives
    // 19 characters, so the patched photo keeps its size and every offset in it.
    const auto dateText = [](const QDateTime& time) {
        return time.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1();
    };
    const qsizetype dateAt = bytes.indexOf(dateText(first));
    if (dateAt < 0)
        Fail(QStringLiteral("no date text in the model photo"));
    // One buffer serves all photos: each round overwrites the same 19 bytes, so nothing of the
    // date before is left.
    QByteArray photo = bytes;
    // Each photo takes the time of its own event, so there are never more photos than events.
    for (int i = 0; i < photos && i < events; ++i) {
        const QByteArray date = dateText(times[static_cast<size_t>(i)]);
        std::copy(date.begin(), date.end(), photo.begin() + dateAt);
        // Padded to six digits: the first photo is IMG_000001.JPG.
        const QString name =
            QStringLiteral("photos/IMG_%1.JPG").arg(i + 1, 6, 10, QLatin1Char('0'));
        WriteBytes(root.filePath(name), photo);
    }
}

std::vector<std::pair<QString, QByteArray>> ExifDateSamples() {
    const QDateTime taken(QDate(2016, 5, 12), QTime(10, 25, 50));
    // The folder is deleted on return, so each sample is read into memory before the next one
    // replaces the file.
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
    // Starting from a photo without a date leaves the tag below as its only one.
    WriteSampleJpeg(path, std::nullopt);
    // Dashes in place of EXIF's colons in the date, for a reader that has to cope with both.
    WriteExifTags(path, {{QStringLiteral("Exif.Image.DateTime"), QStringLiteral("2016-05-12 10:25:50")}});
    samples.emplace_back(QStringLiteral("image-date.jpg"), bytes());
    WriteSampleJpeg(path, std::nullopt);
    // The zero date has the right shape but names no day. The digitized date is one second later
    // than in the other samples, so a result of 10:25:51 shows which tag was read.
    WriteExifTags(path, {{QStringLiteral("Exif.Photo.DateTimeOriginal"), QStringLiteral("0000:00:00 00:00:00")},
                         {QStringLiteral("Exif.Photo.DateTimeDigitized"), QStringLiteral("2016:05:12 10:25:51")}});
    samples.emplace_back(QStringLiteral("blanked-original.jpg"), bytes());
    return samples;
}

// ReadWrite opens the file without emptying it, and setFileTime needs it open. Any later write
// would move the time again.
void SetModificationTime(const QString& path, const QDateTime& time) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(time, QFileDevice::FileModificationTime))
        Fail(QStringLiteral("cannot set the file time of %1").arg(path));
}

void WriteGpsPosition(const QString& path, double latitude, double longitude, double altitude) {
    // EXIF stores unsigned fractions, so each sign goes into its Ref tag. An altitude of -3.25 m
    // becomes Ref "1" and "325/100".
    WriteExifTags(path, {
                            {QStringLiteral("Exif.GPSInfo.GPSLatitudeRef"),
                             latitude < 0 ? QStringLiteral("S") : QStringLiteral("N")},
                            {QStringLiteral("Exif.GPSInfo.GPSLatitude"),
                             DegreesMinutesSeconds(std::abs(latitude))},
                            {QStringLiteral("Exif.GPSInfo.GPSLongitudeRef"),
                             longitude < 0 ? QStringLiteral("W") : QStringLiteral("E")},
                            {QStringLiteral("Exif.GPSInfo.GPSLongitude"),
                             DegreesMinutesSeconds(std::abs(longitude))},
                            {QStringLiteral("Exif.GPSInfo.GPSAltitudeRef"),
                             altitude < 0 ? QStringLiteral("1") : QStringLiteral("0")},
                            {QStringLiteral("Exif.GPSInfo.GPSAltitude"),
                             QStringLiteral("%1/100").arg(std::llround(std::abs(altitude) * 100))},
                        });
}

// A straight line to the north-east. Each step is 0.0002 degrees, so neighbouring events still
// differ in the four decimals TriggerLogText writes: index 3 lies at 10.0007, 50.0008.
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
    // Taken at the start latitude for the whole field, which is small enough for the cosine to
    // hardly change.
    const double metresPerLongitude =
        kMetresPerDegree * std::cos(kStartLatitude * std::numbers::pi / 180.0);
    // A plan with no events per leg would otherwise divide by zero.
    const int perLeg = std::max(eventsPerLeg, 1);
    std::vector<TriggerPosition> positions;
    for (int i = 0; i < events; ++i) {
        const int leg = i / perLeg;
        // Odd legs are flown back: with 4 events a leg, events 4 to 7 lie at places 3, 2, 1, 0, so
        // each leg starts beside the end of the one before.
        const int along = leg % 2 == 0 ? i % perLeg : perLeg - 1 - i % perLeg;
        // Sines of the index stand in for random scatter, so the track is the same each time.
        const double wander = std::sin(i * 1.7);
        // Legs lie side by side to the east and run north or south. The northward compass value
        // starts from 361.5 and not 1.5, so the wander of up to 2 degrees never takes it below
        // zero before fmod: 359.5 stays, and 363.5 becomes 3.5.
        positions.push_back({kStartLongitude + leg * kLegSpacing / metresPerLongitude,
                             kStartLatitude + along * kEventSpacing / kMetresPerDegree,
                             452.3 + 0.4 * wander, 60.0 + 0.3 * std::cos(i * 2.3),
                             std::fmod((leg % 2 == 0 ? 361.5 : 181.5) + 2.0 * wander, 360.0)});
    }
    return positions;
}

// Four decimals are enough here, as LinePositions uses no finer steps.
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
    // Ends in a slash because photo names are simply appended to it.
    flight.photoFolder = root.absoluteFilePath(QStringLiteral("photos")) + QLatin1Char('/');
    const bool semicolonLog = plan.logger == TriggerLogger::Semicolon;
    // The plan's own log name counts for the semicolon log only; the other loggers get a name made
    // from the logger and the first trigger.
    flight.logPath = root.absoluteFilePath(
        semicolonLog ? plan.logName : SampleFlightLogName(plan.logger, plan.firstTrigger));

    const bool lawnMower = plan.pattern == FlightPattern::LawnMower;
    for (int event = 1; event <= plan.events; ++event) {
        // Turns flown before this event, split as in LawnMowerPositions so that the pause falls
        // between two legs: with 4 events a leg, event 5 is the first after a turn.
        const int turns = lawnMower ? (event - 1) / std::max(plan.eventsPerLeg, 1) : 0;
        // Flight logs time their events to the millisecond.
        const qint64 ms = semicolonLog ? 0 : (event * 173) % 400;
        // With 2 s between events and a pause of 10 s, event 5 comes 4 x 2 + 10 = 18 s after the
        // first. The milliseconds stay under 400 (173, 346, 119, ...), so events a second or more
        // apart keep their order.
        flight.triggerTimes.push_back(plan.firstTrigger.addMSecs(
            1000 * (qint64(event - 1) * plan.secondsBetweenEvents +
                    qint64(turns) * plan.turnPauseSeconds) +
            ms));
    }
    const std::vector<TriggerPosition> positions =
        lawnMower ? LawnMowerPositions(plan.events, plan.eventsPerLeg) : LinePositions(plan.events);
    if (semicolonLog) {
        const QString logText =
            lawnMower ? TriggerLogText(flight.triggerTimes, positions, plan.firstCounter)
                      : TriggerLogText(flight.triggerTimes, plan.firstCounter);
        WriteBytes(flight.logPath, logText.toUtf8());
    } else {
        // The other loggers' bytes are built from the same times and positions, so the photos
        // below fit whichever log is written.
        WriteBytes(flight.logPath,
                   SampleFlightLogBytes(plan.logger,
                                        SampleCameraEvents(flight.triggerTimes, positions,
                                                           plan.firstCounter, plan.cameras)));
    }
    // One source for the whole flight, so that the noise differs from photo to photo.
    GpsNoise noise;

    int number = plan.firstPhotoNumber;
    int djiIndex = plan.firstCounter;
    // Each call uses up a number, so it must run once per photo and in the order of taking. DJI
    // names are built from the camera's time and an index that starts at the first counter.
    const auto nextName = [&](const QDateTime& cameraTime) {
        if (plan.logger == TriggerLogger::Dji)
            return DjiPhotoName(cameraTime, djiIndex++);
        const QString name = plan.photoPrefix +
                             QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')) +
                             plan.photoSuffix;
        // A camera that wraps goes from 9999 to 0001; without wrapping the next name has five
        // digits.
        number = plan.cameraCounterWraps && number == 9999 ? 1 : number + 1;
        return name;
    };
    // `logTime` is on the logger's clock; `event` counts from 1, and 0 marks a photo that belongs
    // to no trigger.
    const auto takePhotoNamed = [&](const QString& name, const QDateTime& logTime, int event) {
        const QDateTime cameraTime = logTime.addMSecs(plan.cameraClockOffsetMs);
        const QString path = flight.photoFolder + name;
        if (plan.writePhoto) {
            // The plan's own writer replaces the sample JPEG, but must leave a file that can take
            // GPS tags and a file time.
            plan.writePhoto(path, cameraTime);
        } else {
            // Cameras keep the fraction of a second in its own tag, as the file time does.
            const int ms = cameraTime.time().msec();
            // Padded to three digits, as the tag holds the digits after the point: 45 ms is "045",
            // while "45" would mean 450 ms.
            WriteSampleJpeg(path, cameraTime,
                            ms == 0 ? QString()
                                    : QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0')));
        }
        // Photos without a trigger have no logged position to start from, so they get no GPS tags
        // and draw no noise.
        if (plan.cameraGps && event > 0) {
            const TriggerPosition& at = positions[size_t(event - 1)];
            const auto [north, east] = noise.Step(at.latitude);
            WriteGpsPosition(path, at.latitude + north, at.longitude + east, at.gpsAltitude);
        }
        // After all the tags, since writing them changes the file's time.
        SetModificationTime(path, cameraTime);
        // The two lists grow together: the same index gives a photo's path and its event.
        flight.photoPaths << path;
        flight.photoEvents.push_back(event);
    };
    const auto takePhoto = [&](const QDateTime& logTime, int event) {
        // The name needs the camera's time, so the offset is added here as well as in
        // takePhotoNamed, which gets the logger's time.
        takePhotoNamed(nextName(logTime.addMSecs(plan.cameraClockOffsetMs)), logTime, event);
    };
    for (int event = 1; event <= plan.events; ++event) {
        const QDateTime& logTime = flight.triggerTimes[size_t(event - 1)];
        // The missed event stays in the log but has no photo and uses up no number. Events start
        // at 1, so 0 in the plan matches none.
        if (event != plan.missedTrigger)
            takePhoto(logTime, event);
        // Half an interval later: 500 ms for every second between events, so 1 s at a spacing of 2
        // s. It takes the next number, which shifts the names of all later photos.
        if (event == plan.extraPhotoAfter)
            takePhoto(logTime.addMSecs(qint64(plan.secondsBetweenEvents) * 500), 0);
        // Has a fixed name of its own and so leaves the numbering alone, unlike the extra photo.
        if (event == plan.strayPhotoNear)
            takePhotoNamed(QStringLiteral("DSC_0001.JPG"), logTime.addMSecs(1200), 0);
    }
    return flight;
}
