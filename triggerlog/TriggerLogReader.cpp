#include "TriggerLogReader.h"

#include "FieldHelpers.h"
#include "HugePages.h"
#include "NumberFormat.h"
#include "TextDecoding.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr char kSeparator = ';';

TriggerLogParse Failure(std::string problem, int line) {
    TriggerLogParse result;
    result.problem = std::move(problem);
    result.problemLine = line;
    return result;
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
    if (!GeneralFormatOfPlainDecimal(field, scratch)) {
        const auto value = ParseDouble(field);
        if (!value)
            return false;
        scratch = FormatGeneral(*value);
    }
    cell = scratch == field ? table.RefTo(begin, length) : table.Append(scratch);
    return true;
}

// At least the number of lines, so that the columns grow only once.
size_t LineCountEstimate(const std::string& text) {
    const size_t feeds = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    return (feeds > 0 ? feeds : static_cast<size_t>(std::count(text.begin(), text.end(), '\r'))) + 1;
}

// Reads in pieces through a small buffer that stays in the cache: a string
// sized up front would be cleared first, one more pass over a large log.
bool ReadWhole(QFile& file, std::string& bytes) {
    constexpr qint64 kPiece = 256 * 1024;
    bytes.reserve(static_cast<size_t>(std::max<qint64>(file.size(), 0)));
    AdviseHugePages(bytes.data(), bytes.capacity());
    const auto piece = std::make_unique<char[]>(kPiece);
    for (;;) {
        const qint64 read = file.read(piece.get(), kPiece);
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        bytes.append(piece.get(), static_cast<size_t>(read));
    }
}

std::string QuotedField(const char* begin, size_t length) {
    return "\"" + std::string(begin, std::min<size_t>(length, 40)) + "\"";
}

} // namespace

std::string CleanHeaderName(std::string_view field) {
    std::string name;
    for (char c : field)
        if (c != '#')
            name += c;
    return std::string(TrimControl(name));
}

TriggerLogParse ParseTriggerLog(std::string utf8Text) {
    // The text becomes the table's source, so fields kept as they are cost no copy.
    TriggerTableData table(std::move(utf8Text));
    const std::string& text = table.Source();
    if (text.empty())
        throw TriggerLogFileError("The file holds no lines.");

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

    std::string problem;
    std::string scratch;
    int lineNumber = 0;
    const bool complete = ForEachLine(text, [&](const char* p, size_t n) {
        ++lineNumber;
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
                problem = "Column " + std::to_string(c + 1) + " holds " +
                          QuotedField(p, static_cast<size_t>(q - p)) +
                          (c == 0 ? ", not a whole number." : ", not a number.");
                return false;
            }
            p = q + 1;
        }
        table.AddRow(cells.data());
        return true;
    });
    if (!complete)
        return Failure(problem, lineNumber);
    if (table.RowCount() < 2)
        return Failure("The file holds no data row.", 0);

    TriggerLogParse result;
    result.table = std::move(table);
    return result;
}

TriggerLogParse ReadTriggerLogFile(const QString& path) {
    QFile file(path);
    const std::string shown = QFileInfo(path).fileName().toStdString();
    if (!file.open(QIODevice::ReadOnly))
        throw TriggerLogFileError("Cannot open the trigger log \"" + shown +
                                  "\": " + file.errorString().toStdString());
    std::string bytes;
    if (!ReadWhole(file, bytes))
        throw TriggerLogFileError("Cannot read the trigger log \"" + shown +
                                  "\": " + file.errorString().toStdString());
    try {
        return ParseTriggerLog(DecodeTextBytes(std::move(bytes)));
    } catch (const TriggerLogFileError&) {
        throw TriggerLogFileError("The trigger log \"" + shown + "\" holds no lines.");
    }
}
