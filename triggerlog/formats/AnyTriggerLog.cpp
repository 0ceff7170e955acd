/*
 * Tells a trigger log's kind from its first bytes and turns the log into a trigger table.
 * ReadAnyTriggerLogFile opens the file, reads a head of up to 64 KiB and classifies it with
 * KindOfLog. A semicolon log goes to ReadOpenedTriggerLog; the other kinds go through a reader
 * that yields camera events, and the events of one camera become the table. Both ways are handed
 * the head along with the file, because reading the head has already moved the file past those
 * bytes.
 */
#include "AnyTriggerLog.h"

#include "ByteInput.h"
#include "FieldHelpers.h"
#include "FlightLogReaders.h"
#include "RegularFile.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

// Enough of a file to tell its kind: old text logs begin with a few lines of
// their own before the first FMT line.
constexpr size_t kHeadBytes = 64 * 1024;
constexpr int kHeadLinesLookedAt = 64;

constexpr std::string_view kULogMagic("ULog\x01\x12\x35", 7);
constexpr std::string_view kDataFlashRecordStart("\xA3\x95", 2);
// The record that defines FMT itself: type 128, length 89.
constexpr std::string_view kDataFlashFmtOfFmt("\xA3\x95\x80\x80\x59", 5);

// The second test searches the whole head, so a log with other bytes before its first FMT record
// is still recognised.
bool IsDataFlashBinary(std::string_view head) {
    return head.starts_with(kDataFlashRecordStart) ||
           head.find(kDataFlashFmtOfFmt) != std::string_view::npos;
}

// Calls f for each of the first lines of the head; stops when f returns true.
template <typename F> bool AnyHeadLine(std::string_view head, F&& f) {
    // A CR LF end is split at both characters and gives an empty line in between, which counts
    // too: 64 looks cover 32 such lines.
    int lines = 0;
    while (!head.empty() && lines++ < kHeadLinesLookedAt) {
        const size_t end = head.find_first_of("\r\n");
        if (f(TrimControl(head.substr(0, end))))
            return true;
        // No line end is left: what f has just seen was the rest of the head, perhaps a line cut
        // off by the head's limit.
        if (end == std::string_view::npos)
            break;
        head.remove_prefix(end + 1);
    }
    return false;
}

bool IsDataFlashText(std::string_view head) {
    return AnyHeadLine(head, [](std::string_view line) { return line.starts_with("FMT,"); });
}

// An MRK line carries labelled fields such as "39.89927023,Lat".
bool IsDjiMrk(std::string_view head) {
    // Both labels must stand on one line, and a semicolon on it rules that line out even when they
    // do.
    return AnyHeadLine(head, [](std::string_view line) {
        return line.find(",Lat") != std::string_view::npos &&
               line.find(",Lon") != std::string_view::npos &&
               line.find(';') == std::string_view::npos;
    });
}

// The semicolon kind shares the MRK return only to complete the switch: ReadAnyTriggerLogFile
// sends it elsewhere before this point.
FlightLogEvents ReadEvents(TriggerLogKind kind, ByteInput& input, const StopCheck& stop) {
    switch (kind) {
    case TriggerLogKind::DataFlashBinary:
        return ReadDataFlashBinary(input, stop);
    case TriggerLogKind::DataFlashText:
        return ReadDataFlashText(input, stop);
    case TriggerLogKind::ULog:
        return ReadULog(input, stop);
    case TriggerLogKind::DjiMrk:
    case TriggerLogKind::Semicolon:
        break;
    }
    return ReadDjiMrk(input, stop);
}

const char* NoEventsKey(TriggerLogKind kind) {
    switch (kind) {
    case TriggerLogKind::DataFlashBinary:
    case TriggerLogKind::DataFlashText:
        return "The log holds no camera events (CAM or TRIG rows):";
    case TriggerLogKind::ULog:
        return "The log holds no camera events (camera_capture rows):";
    case TriggerLogKind::DjiMrk:
    case TriggerLogKind::Semicolon:
        break;
    }
    return "The timestamp file holds no camera events:";
}

// A single camera is taken without asking. An answer that is not among the cameras counts as a
// cancelled choice, so the table is never built for a camera without events.
int ChosenCamera(const FlightLogEvents& log, const CameraChoice& choose) {
    const std::vector<CameraInstance> cameras = CameraInstancesOf(log.events);
    if (cameras.size() == 1)
        return cameras.front().instance;
    const std::optional<int> chosen = choose ? choose(cameras) : std::nullopt;
    if (!chosen || std::none_of(cameras.begin(), cameras.end(),
                                [&](const CameraInstance& c) { return c.instance == *chosen; }))
        throw CameraChoiceCancelled();
    return *chosen;
}

// The trigger table of the camera events a reader found in the file shown.
TriggerLogParse TriggerLogOfEvents(FlightLogEvents log, TriggerLogKind kind, const QString& shown,
                                   const CameraChoice& choose) {
    TriggerLogParse result;
    // Tested before the events: a refused log may hold none, and would otherwise be reported as
    // merely lacking them.
    if (!log.problem.empty()) {
        result.problem = std::move(log.problem);
        return result;
    }
    if (log.events.empty())
        throw TriggerLogFileError(NoEventsKey(kind), shown, std::move(log.notes));
    result.table = TableOfEvents(log, ChosenCamera(log, choose));
    result.notes = std::move(log.notes);
    return result;
}

TriggerLogParse ReadFlightLog(RegularFile& file, std::string head, TriggerLogKind kind,
                              const QString& shown, const StopCheck& stop,
                              const CameraChoice& choose) {
    // The head already read comes first, then the rest of the file.
    size_t headUsed = 0;
    // ByteInput accepts short reads, so the head needs no joining with the file's bytes. With the
    // default window the first request is for 655,360 bytes and gets at most the head's 65,536;
    // once the head is used up, requests go to the file. The lambda holds references to locals,
    // which outlive input.
    ByteInput input([&](char* data, std::int64_t maximum) -> std::int64_t {
        if (headUsed < head.size()) {
            const size_t n = std::min(head.size() - headUsed, static_cast<size_t>(maximum));
            std::memcpy(data, head.data() + headUsed, n);
            headUsed += n;
            return static_cast<std::int64_t>(n);
        }
        return file.Read(data, maximum);
    });
    FlightLogEvents log;
    try {
        log = ReadEvents(kind, input, stop);
    } catch (const ByteInputError&) {
        // ByteInputError does not say what went wrong, so the reason is taken from the file. Other
        // exceptions, such as a stop, pass through.
        throw TriggerLogFileError("Cannot read the trigger log:", shown, file.Reason());
    }
    return TriggerLogOfEvents(std::move(log), kind, shown, choose);
}

std::string ReadHead(RegularFile& file, const QString& shown) {
    std::string head(kHeadBytes, '\0');
    size_t filled = 0;
    // One read may return less than was asked for, so reading goes on until the head is full or
    // the file ends.
    while (filled < head.size()) {
        const std::int64_t got =
            file.Read(head.data() + filled, static_cast<std::int64_t>(head.size() - filled));
        if (got < 0)
            throw TriggerLogFileError("Cannot read the trigger log:", shown, file.Reason());
        if (got == 0)
            break;
        filled += static_cast<size_t>(got);
    }
    // A shorter file must not leave the zero filling in the head, as the head is later parsed as
    // the file's content.
    head.resize(filled);
    return head;
}

} // namespace

// The order matters: the ULog test looks only at the very start, while the DataFlash test would
// also accept its bytes further on. An empty head matches nothing and falls to the semicolon log.
TriggerLogKind KindOfLog(std::string_view head) {
    if (head.starts_with(kULogMagic))
        return TriggerLogKind::ULog;
    if (IsDataFlashBinary(head))
        return TriggerLogKind::DataFlashBinary;
    if (IsDataFlashText(head))
        return TriggerLogKind::DataFlashText;
    if (IsDjiMrk(head))
        return TriggerLogKind::DjiMrk;
    return TriggerLogKind::Semicolon;
}

TriggerLogParse ReadAnyTriggerLogFile(const QString& path, const StopCheck& stop,
                                      const CameraChoice& choose) {
    const QString shown = QFileInfo(path).fileName();
    RegularFile file(path);
    ThrowUnlessOpen(file, shown);
    std::string head = ReadHead(file, shown);
    // Must come before head is moved from below.
    const TriggerLogKind kind = KindOfLog(head);
    // The semicolon log is read whole, as it always was, on from its head.
    if (kind == TriggerLogKind::Semicolon)
        return ReadOpenedTriggerLog(file, std::move(head), shown, stop);
    try {
        return ReadFlightLog(file, std::move(head), kind, shown, stop, choose);
    } catch (const std::bad_alloc&) {
        throw TriggerLogFileError("The trigger log is too large for the memory:", shown);
    }
}
