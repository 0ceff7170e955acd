/*
 * Makes the trigger logs and sample flights the benchmarks read, and hands out their paths. Each
 * path is built from the input folder and the size asked, so a second request finds the first
 * one's files. A log counts as done when it exists, because it gets its name only after it is
 * fully written. A flight is many files, so it counts as done only when its mark, written last, is
 * there. Failures are thrown as std::runtime_error.
 */
#include "BenchInputs.h"

#include "CameraPhotos.h"
#include "SampleFlight.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>
#include <vector>

namespace {

constexpr int kEventsPerLeg = 40;
const QString kDoneMark = QStringLiteral("complete");

void Fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// Writes through a temporary name, so that an interrupted run leaves no file
// that looks finished.
void WriteWhole(const QString& path, const QByteArray& bytes) {
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    // The flush brings out a write error still held in the buffer before the file gets its final
    // name.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        Fail(QStringLiteral("cannot write %1").arg(part));
    file.close();
    // QFile::rename does not replace an existing file, so the old one has to go first.
    QFile::remove(path);
    if (!QFile::rename(part, path))
        Fail(QStringLiteral("cannot rename %1").arg(part));
}

QStringList PhotosIn(const QString& folder) {
    QStringList paths;
    const QDir dir(folder);
    // Sorting by name is what gives the order the photos were taken in, so the photo names must
    // sort by time.
    for (const QString& name : dir.entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name))
        paths << dir.absoluteFilePath(name);
    return paths;
}

} // namespace

QString BenchInputFolder() {
    const QString named = qEnvironmentVariable("QUINDLE_BENCH_INPUTS");
    if (!named.isEmpty()) {
        if (!QDir().mkpath(named))
            Fail(QStringLiteral("cannot create %1").arg(named));
        return QDir(named).absolutePath();
    }
    // Being static, the folder is shared by all calls of one process and removed when it exits;
    // nothing made there is reused by the next run.
    static QTemporaryDir temporary;
    return temporary.path();
}

QString BenchLogPath(int lines) {
    const QString path = QDir(BenchInputFolder()).filePath(QStringLiteral("log_%1.txt").arg(lines));
    if (QFile::exists(path))
        return path;
    std::vector<QDateTime> times;
    times.reserve(static_cast<size_t>(lines));
    const QDateTime first(QDate(2016, 5, 12), QTime(10, 0));
    // Events are 2 s apart, so a log of 1,000,000 lines runs over about 23 days.
    for (int i = 0; i < lines; ++i)
        times.push_back(first.addSecs(2 * qint64(i)));
    WriteWhole(path, TriggerLogText(times, LawnMowerPositions(lines, kEventsPerLeg)).toUtf8());
    return path;
}

namespace {

// The benchmarks' flight in the named folder: about the given number of photos,
// each written by the plan's photo writer (none: small JPEGs).
BenchFlight FlightIn(const QString& name, int photos,
                     const decltype(SampleFlightPlan::writePhoto)& writePhoto) {
    QDir folder(QDir(BenchInputFolder()).filePath(name));
    BenchFlight flight;
    flight.logPath = folder.filePath(QStringLiteral("trigger.txt"));
    // Without the mark the folder may hold part of an interrupted flight, so it is emptied and
    // made anew.
    if (!folder.exists(kDoneMark)) {
        folder.removeRecursively();
        SampleFlightPlan plan;
        plan.events = photos;
        plan.secondsBetweenEvents = 3;
        plan.cameraClockOffsetMs = 97'000;
        // Both places scale with the flight: 300 photos give 150 here and 100 for the extra photo,
        // while a flight of 1 gives 0 for both.
        plan.missedTrigger = photos / 2;
        plan.extraPhotoAfter = photos / 3;
        plan.pattern = FlightPattern::LawnMower;
        plan.eventsPerLeg = kEventsPerLeg;
        plan.writePhoto = writePhoto;
        WriteSampleFlight(folder.path(), plan);
        WriteWhole(folder.filePath(kDoneMark), {});
    }
    // The list is read from the disk for new and reused flights alike. A marked folder whose
    // photos are gone fails here and is not made again until the mark is removed.
    flight.photoPaths = PhotosIn(folder.filePath(QStringLiteral("photos")));
    if (flight.photoPaths.isEmpty())
        Fail(QStringLiteral("no photos in %1").arg(folder.path()));
    return flight;
}

} // namespace

BenchFlight BenchFlightOf(int photos) {
    return FlightIn(QStringLiteral("flight_%1").arg(photos), photos, {});
}

BenchFlight BenchCameraFlightOf(int photos) {
    // Read even when the flight already exists. The writer below holds it by reference, which
    // works because FlightIn calls the writer only before it returns.
    const QByteArray phone = CameraPhoto(kPhoneCameraPhoto);
    return FlightIn(QStringLiteral("camera_flight_%1").arg(photos), photos,
                    [&phone](const QString& path, const QDateTime& cameraTime) {
                        WriteCameraPhoto(path, phone, cameraTime);
                    });
}
