#pragma once

#include "ByteInput.h"
#include "CameraEvents.h"
#include "TriggerLogReader.h"

// The readers of the logs that flight controllers and RTK drones write. Each
// walks its input once, front to back, keeps only the camera events (and what
// their times need), and throws TriggerLogStopped when stop says so and
// ByteInputError when the input cannot be read. What the file holds that is not
// understood is skipped; a file refused as a whole says why in problem.

// ArduPilot's DataFlash log, binary (".bin").
FlightLogEvents ReadDataFlashBinary(ByteInput& input, const StopCheck& stop = {});
// ArduPilot's DataFlash log as text (".log").
FlightLogEvents ReadDataFlashText(ByteInput& input, const StopCheck& stop = {});
// PX4's ULog (".ulg").
FlightLogEvents ReadULog(ByteInput& input, const StopCheck& stop = {});
// DJI's timestamp file ("*_Timestamp.MRK").
FlightLogEvents ReadDjiMrk(ByteInput& input, const StopCheck& stop = {});
