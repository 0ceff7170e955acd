#include "TriggerLogReader.h"

#include "FieldHelpers.h"
#include "HugePages.h"
#include "NumberFormat.h"
#include "RegularFile.h"
#include "TextDecoding.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

constexpr char kSeparator = ';';

// Lines parsed between two questions whether to stop: a few milliseconds.
constexpr int kLinesBetweenStopChecks = 64 * 1024;

TriggerLogParse Failure(std::string problem, int line) {
    TriggerLogParse result;
    result.problem = std::move(problem);
    result.problemLine = line;
    return result;
}

void ThrowIfStopped(const StopCheck& stop) {
    if (stop && stop())
        throw TriggerLogStopped();
}

// Converts one field of a data row by its column position. A field that is
// already in its stored form is referenced where it lies; only the others are
// converted and kept as new text. scratch saves an allocation per field.
bool ConvertField(TriggerTableData& table, int column, const char* begin, size_t length,
                  TriggerTableData::CellRef& cell, std::string& scratch) {
    const std::string_view field(begin, length);
    if (column == 1 || (column == 0 && IsPlainInt32(field))) {
        cell = table.RefTo(begin, length);
        return true;
    }
    if (column == 0) {
        const auto value = ParseInt32(field);
        if (!value)
            return false;
        cell = table.Append(std::to_string(*value));
        return true;
    }
    switch (GeneralFormatOfPlainDecimal(field, scratch)) {
    case PlainDecimal::AlreadyGeneral:
        cell = table.RefTo(begin, length);
        return true;
    case PlainDecimal::Tidied:
        cell = table.Append(scratch);
        return true;
    case PlainDecimal::NotPlain:
        break;
    }
    const auto value = ParseDouble(field);
    if (!value)
        return false;
    scratch = FormatGeneral(*value);
    cell = scratch == field ? table.RefTo(begin, length) : table.Append(scratch);
    return true;
}

// At least the number of lines, so that the columns grow only once.
size_t LineCountEstimate(const std::string& text) {
    const size_t feeds = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    return (feeds > 0 ? feeds : static_cast<size_t>(std::count(text.begin(), text.end(), '\r'))) + 1;
}

// Reads in pieces through a small buffer that stays in the cache: a string
// sized up front would be cleared first, one more pass over a large log. The
// buffer is not cleared, and a small log touches no more of it than it fills:
// each page of fresh memory costs a fault when first touched.
bool ReadWhole(RegularFile& file, std::string& bytes, const StopCheck& stop) {
    const std::int64_t size = std::max<std::int64_t>(file.Size(), 0);
    // Not below 64 KiB: a log still growing is read in pieces of a useful size.
    const std::int64_t piece = std::clamp<std::int64_t>(size + 1, 64 * 1024, 256 * 1024);
    bytes.reserve(static_cast<size_t>(size));
    AdviseHugePages(bytes.data(), bytes.capacity());
    const auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(piece));
    for (;;) {
        ThrowIfStopped(stop);
        const std::int64_t read = file.Read(buffer.get(), piece);
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        bytes.append(buffer.get(), static_cast<size_t>(read));
    }
}

std::string QuotedField(const char* begin, size_t length) {
    return "\"" + std::string(begin, std::min<size_t>(length, 40)) + "\"";
}

// The table takes about as much memory again as the text it is made from, and
// the text may need converting once: a log that needs more than the machine
// has is refused before it is read, rather than failing half-way or drawing
// the whole machine into swapping.
constexpr std::int64_t kMemoryPerLogByte = 3;

bool FitsIntoMemory(std::int64_t fileBytes) {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return fileBytes <= static_cast<std::int64_t>(pages) * pageSize / kMemoryPerLogByte;
#endif
    (void)fileBytes;
    return true;
}

TriggerLogParse ReadOpenedLog(RegularFile& file, std::string bytes, const QString& shown,
                              const StopCheck& stop) {
    if (!FitsIntoMemory(file.Size()))
        throw TriggerLogFileError("The trigger log is too large for the memory:", shown);
    if (!ReadWhole(file, bytes, stop))
        throw TriggerLogFileError("Cannot read the trigger log:", shown, file.Reason());
    try {
        return ParseTriggerLog(DecodeTextBytes(std::move(bytes)), stop);
    } catch (const TriggerLogFileError&) {
        throw TriggerLogFileError("The trigger log holds no lines:", shown);
    }
}

} // namespace

std::string CleanHeaderName(std::string_view field) {
    std::string name;
    for (char c : field)
        if (c != '#')
            name += c;
    return std::string(TrimControl(name));
}

TriggerLogFileError::TriggerLogFileError(const char* key, const QString& fileName,
                                         const QString& reason)
    : std::runtime_error(TextWith(QString::fromUtf8(key), fileName, reason).toStdString()),
      key_(key), fileName_(fileName), reason_(reason) {}

TriggerLogFileError::TriggerLogFileError(const char* key, const QString& fileName,
                                         std::vector<LogNote> notes)
    : std::runtime_error(TextWith(QString::fromUtf8(key), fileName, NotesText(notes, {}))
                             .toStdString()),
      key_(key), fileName_(fileName), notes_(std::move(notes)) {}

QString TriggerLogFileError::Text(const TextLookup& lookup) const {
    return TextWith(LookedUp(lookup, key_), fileName_,
                    notes_.empty() ? reason_ : NotesText(notes_, lookup));
}

QString TriggerLogFileError::NotesText(const std::vector<LogNote>& notes,
                                       const TextLookup& lookup) {
    return NoteTexts(notes, lookup).join(QStringLiteral("; "));
}

QString TriggerLogFileError::TextWith(const QString& key, const QString& fileName,
                                      const QString& reason) {
    QString text = key + QLatin1Char(' ') + fileName;
    if (!reason.isEmpty())
        text += QStringLiteral(" (") + reason + QLatin1Char(')');
    return text;
}

QString ProblemText(const TriggerLogParse& parse, const TextLookup& lookup) {
    const QString text = LookedUp(lookup, parse.problem.c_str());
    if (parse.problemColumn == 0)
        return text;
    // In one pass, so that a "%1" in the field stays as it is.
    return text.arg(QString::number(parse.problemLine), QString::number(parse.problemColumn),
                    QString::fromUtf8(parse.problemField));
}

QString NoteText(const LogNote& note, const TextLookup& lookup) {
    const QString text = LookedUp(lookup, note.key);
    return note.count < 0 ? text : text + QLatin1Char(' ') + QString::number(note.count);
}

QStringList NoteTexts(const std::vector<LogNote>& notes, const TextLookup& lookup) {
    QStringList texts;
    for (const LogNote& note : notes)
        texts << NoteText(note, lookup);
    return texts;
}

std::optional<LogPlace> LogPlaceOf(const TriggerTableData& table, int col, int row) {
    const std::string& source = table.Source();
    const char* cell = table.Cell(col, row).data();
    const std::less<const char*> before;
    if (cell == nullptr || before(cell, source.data()) || before(source.data() + source.size(), cell))
        return std::nullopt;
    // Counted only when asked, for a message: lines end as ForEachLine ends them.
    LogPlace place{1, 1};
    for (const char* p = source.data(); p < cell; ++p) {
        if (*p == '\n' || (*p == '\r' && !(p + 1 < cell && p[1] == '\n'))) {
            ++place.line;
            place.column = 1;
        } else if (*p == kSeparator) {
            ++place.column;
        }
    }
    return place;
}

TriggerLogParse ParseTriggerLog(std::string utf8Text, const StopCheck& stop) {
    // The text becomes the table's source, so fields kept as they are cost no copy.
    TriggerTableData table(std::move(utf8Text));
    const std::string& text = table.Source();
    if (text.empty())
        throw TriggerLogFileError("The trigger log holds no lines:", QString());

    std::string_view header;
    ForEachLine(text, [&](const char* p, size_t n) {
        header = std::string_view(p, n);
        return false;
    });
    const int columns = FieldCount(header, kSeparator);
    if (columns == 0)
        return Failure("The first line (the header) is empty.", 1);
    if (columns > kMaxTriggerColumns)
        return Failure("The header has more than 100 fields.", 1);

    table.Reset(columns, 0);
    table.ReserveRows(LineCountEstimate(text));
    std::vector<TriggerTableData::CellRef> cells(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        cells[static_cast<size_t>(c)] =
            table.Append(CleanHeaderName(FieldAt(c + 1, header, kSeparator)));
    table.AddRow(cells.data());

    TriggerLogParse failure;
    std::string scratch;
    int lineNumber = 0;
    const bool complete = ForEachLine(text, [&](const char* p, size_t n) {
        if (++lineNumber % kLinesBetweenStopChecks == 0)
            ThrowIfStopped(stop);
        const char* const end = p + n;
        if (n == 0 || std::memchr(p, '#', n) != nullptr)
            return true;
        if (FieldCount(std::string_view(p, n), kSeparator) != columns)
            return true;
        for (int c = 0; c < columns; ++c) {
            const char* q = static_cast<const char*>(std::memchr(p, kSeparator, end - p));
            if (q == nullptr)
                q = end;
            if (!ConvertField(table, c, p, static_cast<size_t>(q - p),
                              cells[static_cast<size_t>(c)], scratch)) {
                failure.problem = c == 0 ? "Line %1, column %2 holds %3, not a whole number."
                                         : "Line %1, column %2 holds %3, not a number.";
                failure.problemColumn = c + 1;
                failure.problemField = QuotedField(p, static_cast<size_t>(q - p));
                return false;
            }
            p = q + 1;
        }
        table.AddRow(cells.data());
        return true;
    });
    if (!complete) {
        failure.problemLine = lineNumber;
        return failure;
    }
    if (table.RowCount() < 2)
        return Failure("The file holds no data row.", 0);

    TriggerLogParse result;
    result.table = std::move(table);
    return result;
}

void ThrowUnlessOpen(const RegularFile& file, const QString& shown) {
    switch (file.Trouble()) {
    case RegularFile::Problem::None:
        break;
    case RegularFile::Problem::NotRegular:
        throw TriggerLogFileError("The trigger log is not a regular file:", shown);
    case RegularFile::Problem::Missing:
    case RegularFile::Problem::CannotOpen:
        throw TriggerLogFileError("Cannot open the trigger log:", shown, file.Reason());
    }
}

TriggerLogParse ReadOpenedTriggerLog(RegularFile& file, std::string head, const QString& shown,
                                     const StopCheck& stop) {
    try {
        return ReadOpenedLog(file, std::move(head), shown, stop);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    throw TriggerLogFileError("The trigger log is too large for the memory:", shown);
}

TriggerLogParse ReadTriggerLogFile(const QString& path, const StopCheck& stop) {
    const QString shown = QFileInfo(path).fileName();
    RegularFile file(path);
    ThrowUnlessOpen(file, shown);
    return ReadOpenedTriggerLog(file, {}, shown, stop);
}
