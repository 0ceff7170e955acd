/*
 * Stores the table column by column as small references into two text buffers and shows it to Qt
 * as an item model. Cells are read by following a reference, while edits append new text and
 * redirect the reference, so the source text is never touched. The model class checks column
 * indexes before it moves columns or sets widths, since the storage below does not, and then emits
 * the signals that keep views in step. Grid rows count the names as row 0, so model rows are one
 * less.
 */
#include "TriggerTable.h"

#include "HugePages.h"
#include "NumberFormat.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

TriggerTableData::TriggerTableData(std::string source) : source_(std::move(source)) {
    // Offsets are 32 bits wide, so a longer source would have places no reference can reach.
    if (source_.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("The trigger log is larger than 4 GiB.");
}

void TriggerTableData::Reset(int columns, int rows) {
    // New references have length 0 and read as empty text. The added texts are kept, so references
    // made earlier stay good.
    columns_.assign(static_cast<size_t>(columns), std::vector<CellRef>(static_cast<size_t>(rows)));
    colWidths_.assign(static_cast<size_t>(columns), 64);
}

void TriggerTableData::ReserveRows(size_t rows) {
    for (auto& column : columns_) {
        // Only capacity grows here; RowCount() stays as it was until AddRow() is called.
        column.reserve(rows);
        AdviseHugePages(column.data(), column.capacity() * sizeof(CellRef));
    }
}

std::string_view TriggerTableData::Cell(int col, int row) const {
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return {};
    const CellRef ref = columns_[static_cast<size_t>(col)][static_cast<size_t>(row)];
    // The view points into the chosen buffer without a copy. One into the added texts may dangle
    // once a later Append() makes that buffer reallocate.
    return std::string_view(ref.added ? added_ : source_).substr(ref.offset, ref.length);
}

void TriggerTableData::SetCell(int col, int row, std::string_view text) {
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return;
    columns_[static_cast<size_t>(col)][static_cast<size_t>(row)] = Append(text);
}

void TriggerTableData::AddRow(const CellRef* cells) {
    // Expects one reference per column. Every column grows by one, which keeps them equally long;
    // RowCount() relies on that, as it asks only the first.
    for (size_t c = 0; c < columns_.size(); ++c)
        columns_[c].push_back(cells[c]);
}

TriggerTableData::CellRef TriggerTableData::Append(std::string_view text) {
    // The length has 31 bits, because the last one tells the buffers apart, so a single text has a
    // lower limit than the whole buffer.
    if (added_.size() + text.size() > std::numeric_limits<uint32_t>::max() ||
        text.size() > std::numeric_limits<int32_t>::max())
        throw std::length_error("The trigger table holds more than 4 GiB of text.");
    CellRef ref;
    // Must be taken before the text is appended: with 10 bytes held, a text of 3 gets offset 10
    // and ends at 13.
    ref.offset = static_cast<uint32_t>(added_.size());
    ref.length = static_cast<uint32_t>(text.size());
    ref.added = 1;
    added_.append(text);
    return ref;
}

TriggerTableData::CellRef TriggerTableData::RefTo(const char* begin, size_t length) const {
    CellRef ref;
    // The pointer must lie within the source text, as only its distance from the start is kept.
    ref.offset = static_cast<uint32_t>(begin - source_.data());
    ref.length = static_cast<uint32_t>(length);
    return ref;
}

void TriggerTableData::SwapColumns(int a, int b) {
    std::swap(columns_[static_cast<size_t>(a)], columns_[static_cast<size_t>(b)]);
    std::swap(colWidths_[static_cast<size_t>(a)], colWidths_[static_cast<size_t>(b)]);
}

// Rotates just the stretch between the two places. With A B C D, moving 0 to 2 gives B C A D, and
// moving 2 to 0 gives C A B D.
template <typename T> static void MoveElement(std::vector<T>& v, int from, int to) {
    if (from < to)
        std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
    else if (to < from)
        std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
}

void TriggerTableData::MoveColumn(int from, int to) {
    MoveElement(columns_, from, to);
    MoveElement(colWidths_, from, to);
}

// ---------------------------------------------------------------------------

TriggerTable::TriggerTable(QObject* parent) : QAbstractTableModel(parent) {
    // Before the first load the grid has one column and one row.
    data_.Reset(1, 1);
}

QString TriggerTable::Cell(int col, int row) const {
    const std::string_view text = data_.Cell(col, row);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void TriggerTable::SetCell(int col, int row, const QString& text) {
    data_.SetCell(col, row, text.toStdString());
    // Names belong to the header, which has its own signal; grid row 5 is announced as model row
    // 4.
    if (row == 0)
        emit headerDataChanged(Qt::Horizontal, col, col);
    else
        emit dataChanged(index(row - 1, col), index(row - 1, col));
}

QStringList TriggerTable::Names() const {
    QStringList names;
    for (int c = 0; c < ColCount(); ++c)
        names << Cell(c, 0);
    return names;
}

int TriggerTable::FindColumn(const QString& name) const {
    for (int c = 0; c < ColCount(); ++c)
        if (Cell(c, 0).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int TriggerTable::ColWidth(int col) const {
    if (col < 0 || col >= ColCount())
        return 0;
    return data_.ColWidths()[static_cast<size_t>(col)];
}

void TriggerTable::SetColWidth(int col, int width) {
    // An unchanged width emits nothing, so a listener that sets the same width again does not
    // start a loop.
    if (col < 0 || col >= ColCount() || ColWidth(col) == width)
        return;
    data_.ColWidths()[static_cast<size_t>(col)] = width;
    emit ColumnWidthsChanged();
}

void TriggerTable::SwapColumns(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= ColCount() || b >= ColCount())
        return;
    data_.SwapColumns(a, b);
    EmitAllChanged();
}

void TriggerTable::MoveColumn(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= ColCount() || to >= ColCount())
        return;
    data_.MoveColumn(from, to);
    EmitAllChanged();
}

void TriggerTable::ReplaceData(TriggerTableData data) {
    // The swap has to happen between these two calls, so that views drop their old indexes and ask
    // for the new size.
    beginResetModel();
    data_ = std::move(data);
    endResetModel();
    emit ColumnWidthsChanged();
}

void TriggerTable::EmitAllChanged() {
    emit headerDataChanged(Qt::Horizontal, 0, ColCount() - 1);
    // Without a data row there is no valid model index to name, so only the header is announced.
    if (DataRowCount() > 0)
        emit dataChanged(index(0, 0), index(DataRowCount() - 1, ColCount() - 1));
    emit ColumnWidthsChanged();
}

int TriggerTable::rowCount(const QModelIndex& parent) const {
    // Cells have no children; a valid parent must report none, or a view would take the table for
    // a tree.
    return parent.isValid() ? 0 : DataRowCount();
}

int TriggerTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColCount();
}

QVariant TriggerTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return Cell(index.column(), index.row() + 1);
}

QVariant TriggerTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return Cell(section, 0);
    return section + 1;
}

// Takes column 0 by position, whatever its name, so moving another column to the front changes the
// range.
EventCounterRange CounterRangeOf(const TriggerTable& table) {
    const auto counterOf = [&table](int row) {
        return static_cast<double>(ParseInt32(table.CellUtf8(0, row)).value_or(0));
    };
    return {counterOf(1), counterOf(table.RowCount() - 1)};
}
