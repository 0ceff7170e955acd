#include "GridCellDelegate.h"

#include "CellColours.h"
#include "TriggerTable.h"

#include <QPainter>
#include <QStringDecoder>
#include <QStringEncoder>

GridCellDelegate::GridCellDelegate(const TriggerTable* table, SwitchedOn switchedOn,
                                   StartValue startValue, QObject* parent)
    : QStyledItemDelegate(parent), table_(table), switchedOn_(std::move(switchedOn)),
      startValue_(std::move(startValue)) {}

QColor GridCellDelegate::Background(const QModelIndex& index) const {
    const int gridRow = index.row() + 1; // model row 0 is the first data row
    const bool startRow = IsStartRow(*table_, gridRow, startValue_());
    return FromWindowsColor(CellBackground(switchedOn_(index.column()), startRow));
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    painter->save();
    painter->setClipRect(option.rect);
    painter->fillRect(option.rect, Background(index));
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine,
                      CellDisplayText(index.data(Qt::DisplayRole).toString()));
    painter->restore();
}

QString CellDisplayText(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    const QString trimmed = text.mid(begin, end - begin);
    QStringEncoder encoder(QStringConverter::System);
    QStringDecoder decoder(QStringConverter::System);
    return decoder(encoder(trimmed));
}
