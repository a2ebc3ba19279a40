#pragma once

#include <QStyledItemDelegate>

// Draws the rows of the format pop-up's list: headers in bold and greyed,
// profiles indented by their level, separators as a thin line.
class FormatMenuDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kIndentWidth = 18;
    static constexpr int kSeparatorHeight = 9;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
