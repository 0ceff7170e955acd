// Any bytes as a trigger log: a table or a stated problem, never a crash, and a
// table only when every cell holds what its column promises.

#include "NumberFormat.h"
#include "TextDecoding.h"
#include "TriggerLogReader.h"

#include <cstdint>
#include <cstdlib>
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
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const TriggerLogParse parse = ParseTriggerLog(DecodeTextBytes(std::move(bytes)));
        Require(parse.table.has_value() == parse.problem.empty());
        if (parse.table)
            CheckTable(*parse.table);
    } catch (const TriggerLogFileError&) {
        // A text without a single line is reported as such.
    }
    return 0;
}
