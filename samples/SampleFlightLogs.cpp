/*
 * Turns a flight's trigger times and positions into the log bytes and file name a chosen logger
 * would leave. SampleCameraEvents flattens them into CameraEvent records, and SampleFlightLogBytes
 * hands these to the one format writer that fits the logger. The semicolon kind has no writer
 * here: it yields empty bytes and only a name.
 */
#include "SampleFlightLogs.h"

#include "DataFlashWriter.h"
#include "DjiMrkWriter.h"
#include "ULogWriter.h"

namespace {

// A tenth of a second between the cameras of one trigger.
constexpr qint64 kCameraSpacingMs = 100;

QByteArray Bytes(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The time's wall-clock read as UTC: the log shows the times the semicolon log would.
qint64 AsUtcMs(const QDateTime& time) {
    // Rebuilds the date and time as UTC rather than converting: 10:14:05 in any zone becomes
    // 10:14:05 UTC, where toUTC() would shift it by the zone's offset.
    return QDateTime(time.date(), time.time(), Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

std::vector<CameraEvent> SampleCameraEvents(const std::vector<QDateTime>& times,
                                            const std::vector<TriggerPosition>& positions,
                                            int firstCounter, int cameras) {
    std::vector<CameraEvent> events;
    for (size_t i = 0; i < times.size(); ++i) {
        for (int camera = 0; camera < cameras; ++camera) {
            // Positions repeat when there are fewer than times; with any times given, positions
            // must not be empty, as the modulo would divide by zero.
            const TriggerPosition& at = positions[i % positions.size()];
            CameraEvent event;
            event.instance = camera;
            event.counter = firstCounter + static_cast<int>(i);
            // Cameras of one event share its counter and differ by instance and time: instance 2
            // is stamped 200 ms after instance 0.
            event.utcMs = AsUtcMs(times[i]) + camera * kCameraSpacingMs;
            event.longitude = at.longitude;
            event.latitude = at.latitude;
            event.gpsAltitude = at.gpsAltitude;
            event.baroAltitude = at.baroAltitude;
            event.compass = at.compass;
            events.push_back(event);
        }
    }
    return events;
}

QByteArray SampleFlightLogBytes(TriggerLogger logger, const std::vector<CameraEvent>& events) {
    switch (logger) {
    case TriggerLogger::ArduPilot:
        return Bytes(DataFlashBinaryBytes(events));
    case TriggerLogger::ArduPilotText:
        return Bytes(DataFlashTextBytes(events));
    case TriggerLogger::Px4:
        return Bytes(ULogBytes(events));
    case TriggerLogger::Dji:
        return Bytes(DjiMrkBytes(events));
    case TriggerLogger::Semicolon:
        break;
    }
    return {};
}

QString SampleFlightLogName(TriggerLogger logger, const QDateTime& first) {
    switch (logger) {
    case TriggerLogger::ArduPilot:
        return QStringLiteral("00000042.BIN");
    case TriggerLogger::ArduPilotText:
        return QStringLiteral("00000042.log");
    case TriggerLogger::Px4:
        // Month and day are unpadded, the rest padded: 8 June 2024, 10:14:05 gives
        // log_42_2024-6-8-10-14-05.ulg.
        return first.toString(QStringLiteral("'log_42_'yyyy-M-d-hh-mm-ss'.ulg'"));
    case TriggerLogger::Dji:
        return first.toString(QStringLiteral("'DJI_'yyyyMMddhhmm'_001_Timestamp.MRK'"));
    case TriggerLogger::Semicolon:
        break;
    }
    return QStringLiteral("trigger.txt");
}

QString DjiPhotoName(const QDateTime& cameraTime, int index) {
    // Index 7 at that same time gives DJI_20240608101405_0007_V.JPG; the index is padded to four
    // digits, never cut.
    return cameraTime.toString(QStringLiteral("'DJI_'yyyyMMddhhmmss'_'")) +
           QStringLiteral("%1_V.JPG").arg(index, 4, 10, QLatin1Char('0'));
}
