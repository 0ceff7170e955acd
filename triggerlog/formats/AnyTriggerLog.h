#pragma once

#include "CameraEvents.h"
#include "TriggerLogReader.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

// The kinds of trigger log Quindle reads, told by their content.
enum class TriggerLogKind { Semicolon, DataFlashBinary, DataFlashText, ULog, DjiMrk };

// What the first bytes of a file say it is; the semicolon log when nothing else fits.
TriggerLogKind KindOfLog(std::string_view head);

// Chooses one camera of a log that records several: its number, or nothing when
// the user cancels the choice.
using CameraChoice = std::function<std::optional<int>(const std::vector<CameraInstance>&)>;

// The user cancelled the choice of a camera: nothing was loaded.
class CameraChoiceCancelled : public std::runtime_error {
public:
    CameraChoiceCancelled() : std::runtime_error("No camera chosen.") {}
};

// Reads a trigger log of any kind into a trigger table, as ReadTriggerLogFile
// does for the semicolon log (whose errors it shares). A flight log without a
// camera event throws TriggerLogFileError saying so, with what the reading
// counted; one that records several cameras asks choose (throws
// CameraChoiceCancelled when it gives none, or when there is no choose).
TriggerLogParse ReadAnyTriggerLogFile(const QString& path, const StopCheck& stop = {},
                                      const CameraChoice& choose = {});
