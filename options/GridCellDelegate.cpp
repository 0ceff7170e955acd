/*
 * Paints the data cells of the trigger table. For each cell, paint fills the background chosen
 * from the column's switch and the start row, then draws the text that CellDisplayText has
 * cleaned. The switch states and the start value are asked from callbacks at every cell, while the
 * row found for the start value is cached until that value or the table changes.
 */
#include "GridCellDelegate.h"

#include "CellColours.h"
#include "FieldHelpers.h"
#include "StartEvent.h"
#include "TriggerTable.h"

#include <QPainter>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

GridCellDelegate::GridCellDelegate(const TriggerTable* table, SwitchedOn switchedOn,
                                   StartValue startValue, QObject* parent)
    : QStyledItemDelegate(parent), table_(table), switchedOn_(std::move(switchedOn)),
      startValue_(std::move(startValue)) {
    // A changed header, cell or whole model can move the start event to another row, so each of
    // them drops the cached row.
    const auto forget = [this] { startRow_.reset(); };
    connect(table_, &QAbstractItemModel::headerDataChanged, this, forget);
    connect(table_, &QAbstractItemModel::dataChanged, this, forget);
    connect(table_, &QAbstractItemModel::modelReset, this, forget);
}

int GridCellDelegate::CachedStartRow() const {
    const double startValue = startValue_();
    // Grid rows count from 1, so the 0 stored when no row is found matches no cell, and the failed
    // search is cached as well.
    if (!startRow_ || startRow_->startValue != startValue)
        startRow_ = StartRowLookup{startValue, StartEventRow(*table_, startValue).value_or(0)};
    return startRow_->row;
}

QColor GridCellDelegate::Background(const QModelIndex& index) const {
    const int gridRow = index.row() + 1; // model row 0 is the first data row
    const bool startRow = gridRow == CachedStartRow();
    return FromWindowsColor(CellBackground(switchedOn_(index.column()), startRow));
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    painter->save();
    // Keeps text wider than the cell out of its neighbours; the restore at the end lifts the clip
    // again.
    painter->setClipRect(option.rect);
    painter->fillRect(option.rect, Background(index));
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine,
                      CellDisplayText(index.data(Qt::DisplayRole).toString()));
    painter->restore();
}

namespace {

// Every system code page holds printable ASCII as it is.
bool IsPrintableAscii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

} // namespace

QString CellDisplayText(const QString& text) {
    const QString trimmed = TrimControl(text);
    // Most cells are numbers: they pass the code page unchanged.
    if (IsPrintableAscii(trimmed))
        return trimmed;
    // The round trip through the code page replaces characters it cannot hold.
    QStringEncoder encoder(QStringConverter::System);
    QStringDecoder decoder(QStringConverter::System);
    return decoder(encoder(trimmed));
}
