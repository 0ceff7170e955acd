#pragma once

#include "CameraEvents.h"
#include "SampleFlight.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// A sample flight's trigger events as each kind of logger records them.

// The events at the given times (UTC as their wall-clock reads) and positions,
// counted from firstCounter; with several cameras, each later camera's events
// follow the first's by a tenth of a second.
std::vector<CameraEvent> SampleCameraEvents(const std::vector<QDateTime>& times,
                                            const std::vector<TriggerPosition>& positions,
                                            int firstCounter, int cameras = 1);

// The log's bytes, as the logger writes them.
QByteArray SampleFlightLogBytes(TriggerLogger logger, const std::vector<CameraEvent>& events);

// The name the logger gives its file, for a flight whose first event is at first.
QString SampleFlightLogName(TriggerLogger logger, const QDateTime& first);

// The name of a photo the logger's camera takes: DJI cameras name theirs after
// the time taken and the event's index.
QString DjiPhotoName(const QDateTime& cameraTime, int index);
