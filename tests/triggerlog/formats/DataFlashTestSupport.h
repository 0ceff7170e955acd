#pragma once

#include "DataFlashSchema.h"
#include "DataFlashWriter.h"
#include "FlightLogReaders.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>

// Small windows make the logs of the tests span many refills.
constexpr size_t kTestWindow = 4096;

inline const char* FormName(DataFlashForm form) {
    return form == DataFlashForm::Binary ? "Binary" : "Text";
}

inline FlightLogEvents ReadDataFlash(std::string_view bytes, DataFlashForm form,
                                     const StopCheck& stop = {}) {
    ByteInput input = ByteInput::OverMemory(bytes, kTestWindow);
    return form == DataFlashForm::Binary ? ReadDataFlashBinary(input, stop)
                                         : ReadDataFlashText(input, stop);
}

// A log written record by record.
inline std::string DataFlashLog(DataFlashForm form,
                                const std::function<void(DataFlashLogWriter&)>& write) {
    std::string bytes;
    {
        DataFlashLogWriter log(form, [&bytes](std::string_view piece) { bytes.append(piece); });
        write(log);
    }
    return bytes;
}

// The count of a note; nothing when the log has no such note.
inline std::optional<std::int64_t> NoteCount(const FlightLogEvents& log, const char* key) {
    for (const LogNote& note : log.notes)
        if (std::string_view(note.key) == key)
            return note.count;
    return std::nullopt;
}

inline void PrintTo(const LogNote& note, std::ostream* out) {
    *out << '"' << note.key << "\" " << note.count;
}
