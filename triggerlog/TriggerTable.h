#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The cells of a trigger table, addressed as the grid addresses them: row 0 holds
// the column names, rows 1..n one trigger event each. All text is UTF-8 in two
// buffers: the source text a table was read from, which never changes, and the
// texts added since. A cell is an offset and a length into one of them, so that a
// log of a million lines costs eight bytes per cell rather than a string each.
class TriggerTableData {
public:
    struct CellRef {
        uint32_t offset = 0;
        uint32_t length : 31 = 0;
        uint32_t added : 1 = 0; // in the added texts, not the source
    };

    // Starts a table over the given source text; RefTo refers into it.
    explicit TriggerTableData(std::string source = {});

    int ColCount() const { return static_cast<int>(columns_.size()); }
    int RowCount() const { return ColCount() == 0 ? 0 : static_cast<int>(columns_[0].size()); }

    void Reset(int columns, int rows);
    void ReserveRows(size_t rows);
    std::string_view Cell(int col, int row) const;
    void SetCell(int col, int row, std::string_view text);

    // Appends one row whose cells are given as references into the buffer.
    void AddRow(const CellRef* cells);
    // Keeps a copy of the text and returns its reference.
    CellRef Append(std::string_view text);
    // A reference to a piece of the source text.
    CellRef RefTo(const char* begin, size_t length) const;

    void SwapColumns(int a, int b);
    void MoveColumn(int from, int to);

    std::vector<int>& ColWidths() { return colWidths_; }
    const std::vector<int>& ColWidths() const { return colWidths_; }

    const std::string& Source() const { return source_; }

private:
    std::string source_;
    std::string added_;
    std::vector<std::vector<CellRef>> columns_;
    std::vector<int> colWidths_;
};

// The trigger table as an item model: model row r is grid row r + 1, and row 0
// (the names) is the horizontal header. The grid-style accessors take grid rows.
class TriggerTable : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TriggerTable(QObject* parent = nullptr);

    // Grid-style access.
    int ColCount() const { return data_.ColCount(); }
    int RowCount() const { return data_.RowCount(); }
    int DataRowCount() const { return RowCount() > 0 ? RowCount() - 1 : 0; }
    QString Cell(int col, int row) const;
    std::string_view CellUtf8(int col, int row) const { return data_.Cell(col, row); }
    void SetCell(int col, int row, const QString& text);
    QStringList Names() const;
    // Index of the first name equal to the given one, ignoring letter case; -1.
    int FindColumn(const QString& name) const;

    int ColWidth(int col) const;
    void SetColWidth(int col, int width);

    // Exchanges two whole columns, names and widths included.
    void SwapColumns(int a, int b);
    // Moves a column the way a drag does: the columns between shift toward from.
    void MoveColumn(int from, int to);

    // Replaces the whole table, as a successful load does.
    void ReplaceData(TriggerTableData data);
    const TriggerTableData& Data() const { return data_; }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void ColumnWidthsChanged();

private:
    void EmitAllChanged();

    TriggerTableData data_;
};

// The counters (column 0) of the first and the last event; 0 for one that is not
// a whole number. Counters may fall, so either may be the larger.
struct EventCounterRange {
    double first = 0;
    double last = 0;
    double Lowest() const { return first < last ? first : last; }
    double Highest() const { return first < last ? last : first; }
};
EventCounterRange CounterRangeOf(const TriggerTable& table);
