#pragma once

#include <array>
#include <cstddef>

// The columns a DJI timestamp file adds after the seven of the trigger table,
// by their place among CameraEvent::extras.
enum DjiMrkExtra : int {
    kMrkStdDevNorth,    // metres
    kMrkStdDevEast,     // metres
    kMrkStdDevVertical, // metres
    kMrkFixQuality,     // 50 fixed, 32-49 float, 16 single, 0 none
    // Antenna to camera, already applied to the position.
    kMrkOffsetNorth, // millimetres
    kMrkOffsetEast,  // millimetres
    kMrkOffsetDown,  // millimetres
    kMrkExtraCount
};

inline constexpr std::array<const char*, kMrkExtraCount> kDjiMrkExtraNames{
    "StdDevNorth[m]",  "StdDevEast[m]",  "StdDevVertical[m]", "RTKFix(Q)",
    "OffsetNorth[mm]", "OffsetEast[mm]", "OffsetDown[mm]"};
