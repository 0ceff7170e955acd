#pragma once

#include "RegularFile.h"
#include "TextLookup.h"
#include "TriggerTable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Most columns a table may have: one switch slot each.
constexpr int kMaxTriggerColumns = 100;

// Asked now and then while a log is read; true ends the reading.
using StopCheck = std::function<bool()>;

// A line the report adds about the log read: an English key that is looked up,
// followed by a count when there is one (>= 0).
struct LogNote {
    const char* key = "";
    std::int64_t count = -1;
    // By the key's text: a linker need not merge equal literals (MinGW's does not).
    bool operator==(const LogNote& other) const {
        return std::string_view(key) == other.key && count == other.count;
    }
};
QString NoteText(const LogNote& note, const TextLookup& lookup);
QStringList NoteTexts(const std::vector<LogNote>& notes, const TextLookup& lookup);

// A file that cannot be opened or read, is no regular file, is too large for
// the memory or holds no line at all. The text is an English key that is
// looked up, followed by the file's name and, where the system gave one, why.
class TriggerLogFileError : public std::runtime_error {
public:
    TriggerLogFileError(const char* key, const QString& fileName, const QString& reason = {});
    // The reason given by what the reading counted (looked up too).
    TriggerLogFileError(const char* key, const QString& fileName, std::vector<LogNote> notes);
    QString Text(const TextLookup& lookup) const;

private:
    static QString TextWith(const QString& key, const QString& fileName, const QString& reason);
    static QString NotesText(const std::vector<LogNote>& notes, const TextLookup& lookup);

    const char* key_;
    QString fileName_;
    QString reason_;
    std::vector<LogNote> notes_;
};

// The reading was stopped on request.
class TriggerLogStopped : public std::runtime_error {
public:
    TriggerLogStopped() : std::runtime_error("Stopped while reading the trigger log.") {}
};

// The outcome of reading a trigger log: the table, or what was wrong and where.
struct TriggerLogParse {
    std::optional<TriggerTableData> table;
    // Empty on success; otherwise an English key, with %1 for the line, %2 for
    // the column and %3 for the field when it concerns one field.
    std::string problem;
    int problemLine = 0;   // 1-based line of the file, 0 when it concerns the whole file
    int problemColumn = 0; // 1-based column of the field, 0 when none
    std::string problemField;
    // What the reading counted or chose that the report says (flight logs).
    std::vector<LogNote> notes;
};

// What was wrong, looked up and with the line and column filled in.
QString ProblemText(const TriggerLogParse& parse, const TextLookup& lookup);

// Reads the lines of a decoded log into a table (row 0 the cleaned-up names).
// Throws TriggerLogFileError when the text holds no line at all, and
// TriggerLogStopped when stop says so.
TriggerLogParse ParseTriggerLog(std::string utf8Text, const StopCheck& stop = {});

// Throws TriggerLogFileError naming the file (shown) when it did not open as a
// regular file.
void ThrowUnlessOpen(const RegularFile& file, const QString& shown);

// The same for a file opened as a regular one, whose first bytes (head) were
// read from it already; shown is its name in messages.
TriggerLogParse ReadOpenedTriggerLog(RegularFile& file, std::string head, const QString& shown,
                                     const StopCheck& stop = {});

// Reads and decodes the file, then parses it. Throws TriggerLogFileError naming
// the file when it is no regular file, cannot be read, is empty or does not fit
// into memory, and TriggerLogStopped when stop says so.
TriggerLogParse ReadTriggerLogFile(const QString& path, const StopCheck& stop = {});

// Where a cell of a table read from a log stands in the log: its 1-based line
// and field. Nothing for a cell whose text was converted or set since.
struct LogPlace {
    int line = 0;
    int column = 0;
};
std::optional<LogPlace> LogPlaceOf(const TriggerTableData& table, int col, int row);

// A header field as a column name: every "#" removed, then blanks and control
// characters cut off both ends.
std::string CleanHeaderName(std::string_view field);
