/*
 * Draws the format pop-up's rows from the model's KindRole and IndentRole. initStyleOption makes
 * headers bold and disabled, and paint draws separators as a line and shifts every other row right
 * by its level. sizeHint keeps separators short and widens indented rows by the same shift.
 */
#include "FormatMenuDelegate.h"

#include "FormatMenuModel.h"

#include <QPainter>

namespace {

// An index without KindRole reads as 0, which is Header.
int kindOf(const QModelIndex& index)
{
    return index.data(FormatMenuModel::KindRole).toInt();
}

} // namespace

void FormatMenuDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (kindOf(index) == FormatMenuModel::Header) {
        option->font.setBold(true);
        option->state &= ~QStyle::State_Enabled;
    }
}

void FormatMenuDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (kindOf(index) == FormatMenuModel::Separator) {
        const int y = option.rect.center().y();
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        // The line sits at mid-height and is inset 4 pixels at each end.
        painter->drawLine(option.rect.left() + 4, y, option.rect.right() - 4, y);
        painter->restore();
        return;
    }
    QStyleOptionViewItem shifted(option);
    // A profile at level 1 starts 18 pixels to the right; headers at level 0 keep their place.
    shifted.rect.setLeft(option.rect.left() + index.data(FormatMenuModel::IndentRole).toInt() * kIndentWidth);
    // The selection band still spans the whole row.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
    QStyledItemDelegate::paint(painter, shifted, index);
}

QSize FormatMenuDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Width 1 means a separator never widens the pop-up.
    if (kindOf(index) == FormatMenuModel::Separator)
        return QSize(1, kSeparatorHeight);
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += index.data(FormatMenuModel::IndentRole).toInt() * kIndentWidth;
    return size;
}
