#pragma once

#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class TriggerTable;

// Draws the data cells of the trigger table: white or light yellow by the
// column's switch, the band of the start event's row masked over it, and the cell's text
// trimmed, black, centred on one line. The header is the view's own.
class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using SwitchedOn = std::function<bool(int column)>;
    using StartValue = std::function<double()>;

    GridCellDelegate(const TriggerTable* table, SwitchedOn switchedOn, StartValue startValue,
                     QObject* parent);

    // The background a data cell is drawn with; index rows are the model's.
    QColor Background(const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    // The grid row the start value names; 0 when it names none.
    int CachedStartRow() const;

    const TriggerTable* table_;
    SwitchedOn switchedOn_;
    StartValue startValue_;
    // Looked up once for all cells of a paint; a table tells of every change of
    // its names and cells.
    struct StartRowLookup {
        double startValue = 0;
        int row = 0;
    };
    mutable std::optional<StartRowLookup> startRow_;
};

// A cell's text as drawn: blanks and control characters cut off both ends, and
// only what the system's 8-bit code page can hold.
QString CellDisplayText(const QString& text);
