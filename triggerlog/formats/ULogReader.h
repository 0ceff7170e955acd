#pragma once

// What ReadULog (FlightLogReaders.h) makes of a PX4 ULog's camera_capture rows,
// beyond the seven standard columns.

// The extra columns, in order, as indices into CameraEvent::extras.
enum ULogExtraColumn {
    kULogRoll,           // degrees, from the attitude quaternion
    kULogPitch,          // degrees, from the attitude quaternion
    kULogGroundDistance, // metres above the ground; empty where unknown
    kULogResult,         // 1 captured, 0 failed, -1 no feedback
    kULogExtraColumns
};
inline constexpr const char* kULogExtraNames[kULogExtraColumns] = {"Roll[deg]", "Pitch[deg]",
                                                                   "GroundDistance[m]", "Result"};

// Roll, pitch and heading in degrees (Z-Y-X order) of an attitude quaternion
// (w, x, y, z) from north-east-down axes to the body's; heading in [0, 360).
// NaN throughout when the quaternion is no rotation (zero or not finite).
struct ULogAttitude {
    double roll;
    double pitch;
    double heading;
};
ULogAttitude ULogAttitudeOf(double w, double x, double y, double z);
