#pragma once

#include "TriggerTable.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

// Most columns a table may have: one switch slot each.
constexpr int kMaxTriggerColumns = 100;

// A file that cannot be opened or read, or holds no line at all.
class TriggerLogFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The outcome of reading a trigger log: the table, or what was wrong and where.
struct TriggerLogParse {
    std::optional<TriggerTableData> table;
    std::string problem;  // empty on success
    int problemLine = 0;  // 1-based line of the file, 0 when it concerns the whole file
};

// Reads the lines of a decoded log into a table (row 0 the cleaned-up names).
// Throws TriggerLogFileError when the text holds no line at all.
TriggerLogParse ParseTriggerLog(std::string utf8Text);

// Reads and decodes the file, then parses it. Throws TriggerLogFileError naming
// the file when it cannot be read or is empty.
TriggerLogParse ReadTriggerLogFile(const QString& path);

// A header field as a column name: every "#" removed, then blanks and control
// characters cut off both ends.
std::string CleanHeaderName(std::string_view field);
