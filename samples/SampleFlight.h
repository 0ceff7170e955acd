#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Where the trigger events lie: along one straight line, or a survey flown in
// parallel legs, turning at the end of each one (a lawn-mower pattern).
enum class FlightPattern { Line, LawnMower };

// Who wrote the trigger log: the semicolon logger, ArduPilot (its binary
// DataFlash log or that log as text), PX4 (a ULog) or a DJI RTK drone (its
// timestamp file, the photos named as DJI names them).
enum class TriggerLogger { Semicolon, ArduPilot, ArduPilotText, Px4, Dji };

// A made-up flight: one trigger event every few seconds in the log, one photo
// per event taken by a camera whose clock runs apart from the log's.
struct SampleFlightPlan {
    QDateTime firstTrigger{QDate(2016, 5, 12), QTime(10, 22, 33)}; // log clock
    int events = 30;
    int secondsBetweenEvents = 5;
    qint64 cameraClockOffsetMs = 0; // camera clock minus log clock
    int missedTrigger = 0;          // event (from 1) that got no photo; 0: none
    int extraPhotoAfter = 0;        // event (from 1) after whose photo one more is taken; 0: none
    // A photo of another camera copied into the folder ("DSC_0001.JPG", first in
    // name order), taken 1.2 s after this event (from 1); 0: none.
    int strayPhotoNear = 0;
    int firstCounter = 1; // the log's counter of the first event
    QString photoPrefix = QStringLiteral("IMG_");
    int firstPhotoNumber = 1;
    bool cameraCounterWraps = false; // after 9999 the camera numbers from 0001 again
    QString photoSuffix = QStringLiteral(".JPG");
    QString logName = QStringLiteral("trigger.txt");
    // Any other logger names its log its own way (logName is not used) and gives
    // its events times with milliseconds.
    TriggerLogger logger = TriggerLogger::Semicolon;
    int cameras = 1; // ArduPilot: the cameras (instances) that record the events
    FlightPattern pattern = FlightPattern::Line;
    int eventsPerLeg = 8; // LawnMower: events on each leg
    int turnPauseSeconds = 0; // LawnMower: triggering stops this much longer in each turn
    // Each photo carries the aircraft's position at its trigger in its EXIF GPS
    // tags, with about kCameraGpsNoiseMetres of the receiver's noise.
    bool cameraGps = false;
    // Writes one photo taken at the camera's time; none: a small JPEG with its
    // DateTimeOriginal and sub-second digits (WriteSampleJpeg).
    std::function<void(const QString& path, const QDateTime& cameraTime)> writePhoto;
};

constexpr double kCameraGpsNoiseMetres = 3.0;

// Where the aircraft was at one trigger event.
struct TriggerPosition {
    double longitude = 0;
    double latitude = 0;
    double gpsAltitude = 0;  // metres, as the receiver reports them
    double baroAltitude = 0; // metres above the take-off point
    double compass = 0;      // heading in degrees
};

// The positions of a straight flight, one per event.
std::vector<TriggerPosition> LinePositions(int events);

// The positions of a lawn-mower survey over a field: legs flown north and south
// in turn, 25 m between events along a leg and 30 m between legs, with the small
// wander of a real aircraft in height and heading.
std::vector<TriggerPosition> LawnMowerPositions(int events, int eventsPerLeg);

struct SampleFlight {
    QString logPath;
    QString photoFolder;                 // ends in a path separator
    QStringList photoPaths;              // in the order taken
    std::vector<int> photoEvents;        // the event (from 1) of each photo; 0 for extra and stray
    std::vector<QDateTime> triggerTimes; // log clock, per event
};

// Writes the trigger log into folder and the photos into folder/photos, each
// photo with its EXIF DateTimeOriginal (and, with cameraGps, its GPS position)
// and its file modification time set to the camera's time. Throws std::runtime_error when a file
// cannot be written.
SampleFlight WriteSampleFlight(const QString& folder, const SampleFlightPlan& plan);

// The log's header and one line per event: counter (from firstCounter), time
// ("yyyy-mm-ddThh:mm:ss"), longitude, latitude, GPS and barometric altitude,
// compass heading.
QString TriggerLogText(const std::vector<QDateTime>& triggerTimes, int firstCounter = 1);
// The same at the given positions, one per event.
QString TriggerLogText(const std::vector<QDateTime>& triggerTimes,
                       const std::vector<TriggerPosition>& positions, int firstCounter = 1);

// A flight of the given size in folder: trigger.txt of `events` events, one a
// second, and photos/IMG_NNNNNN.JPG with EXIF dates, taken at the first `photos`
// events (tens of thousands written in seconds). Throws std::runtime_error.
void WriteScaleFlight(const QString& folder, int events, int photos);

// A small valid baseline JPEG without metadata.
QByteArray MinimalJpeg();

// Writes a small JPEG; with a date, its EXIF DateTimeOriginal (and the
// sub-second digits when given). Throws std::runtime_error on failure.
void WriteSampleJpeg(const QString& path, const std::optional<QDateTime>& dateTimeOriginal,
                     const QString& subSeconds = {});

// Small JPEGs that try the capture-date rules, by file name: no EXIF, a
// DateTimeOriginal with and without sub-seconds, only the image's date, a blanked
// DateTimeOriginal beside a DateTimeDigitized. Throws std::runtime_error on
// failure.
std::vector<std::pair<QString, QByteArray>> ExifDateSamples();

// Writes EXIF tags (key such as "Exif.Image.DateTime", text value) into an
// existing JPEG; "Xmp." keys go into its XMP packet, as drone cameras write
// theirs. Throws std::runtime_error on failure.
void WriteExifTags(const QString& path, const std::vector<std::pair<QString, QString>>& tags);

// Embeds the picture, JPEG-encoded, as the EXIF thumbnail of an existing JPEG.
// Throws std::runtime_error on failure.
void WriteExifThumbnail(const QString& path, const QImage& thumbnail);

// Writes a position into an existing JPEG's EXIF GPS tags. Throws
// std::runtime_error on failure.
void WriteGpsPosition(const QString& path, double latitude, double longitude, double altitude);

// Sets a file's modification time. Throws std::runtime_error on failure.
void SetModificationTime(const QString& path, const QDateTime& time);
