// Any bytes as a trigger log: a table or a stated problem, never a crash, and a
// table only when every cell holds what its column promises and knows where it
// stood.

#include "NumberFormat.h"
#include "TextDecoding.h"
#include "TriggerLogReader.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void CheckTable(const TriggerTableData& table) {
    Require(table.ColCount() >= 1 && table.ColCount() <= kMaxTriggerColumns);
    Require(table.RowCount() >= 2);
    for (int row = 1; row < table.RowCount(); ++row) {
        // Each data row spans the header's columns: every cell is there to read.
        for (int col = 0; col < table.ColCount(); ++col) {
            const std::string_view cell = table.Cell(col, row);
            if (col == 0)
                Require(ParseInt32(cell).has_value());
            else if (col >= 2)
                Require(ParseDouble(cell).has_value());
        }
    }
    for (int col = 0; col < table.ColCount(); ++col)
        Require(table.Cell(col, 0).find('#') == std::string_view::npos);
    // A cell that still lies in the text stands in its own field of some line.
    const int last = table.RowCount() - 1;
    for (int col = 0; col < table.ColCount(); ++col)
        if (const std::optional<LogPlace> place = LogPlaceOf(table, col, last))
            Require(place->line >= 1 && place->column == col + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const TriggerLogParse parse = ParseTriggerLog(DecodeTextBytes(std::move(bytes)));
        Require(parse.table.has_value() == parse.problem.empty());
        if (parse.table)
            CheckTable(*parse.table);
        else
            Require(!ProblemText(parse, {}).isEmpty());
    } catch (const TriggerLogFileError&) {
        // A text without a single line is reported as such.
    }
    return 0;
}
