#pragma once

#include <QString>

// The header names of the log's position columns, which the presets, the
// picture of the matching and the GPS tags look for (ignoring letter case).
inline const QString kLongitudeColumn = QStringLiteral("Longitude");
inline const QString kLatitudeColumn = QStringLiteral("Latitude");
inline const QString kGpsAltitudeColumn = QStringLiteral("GPSAltitude[m](raw)");
inline const QString kBaroAltitudeColumn = QStringLiteral("BaroAltitude[m]");
inline const QString kCompassColumn = QStringLiteral("Compass[deg]");
