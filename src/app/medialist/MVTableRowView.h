#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// The background of a media row: a light rounded card on the row's colour,
// and a blue gradient card when the row is selected. The rows are painted by
// MVTableCellView; hovering only repaints them, so there is no hover look.
class MVTableRowView {
public:
    MVTableRowView() = delete;

    // The card: the bounds inset by 3.5 on every side, corner radius 10.
    static QPainterPath cardPath(const QRectF& bounds);

    // Fills the bounds with the row's colour, then the card (white 0.92,
    // edge white 0.82, line width 1).
    static void drawBackgroundInRect(QPainter* painter, const QRectF& bounds, const QColor& rowColor);
    // The card with a top-to-bottom gradient from (126, 171.1, 230) to
    // (84, 139.1, 217), edge white 0.42.
    static void drawSelectionInRect(QPainter* painter, const QRectF& bounds);

    static QColor selectionTopColor() { return QColor::fromRgbF(126 / 255.0f, 171.1f / 255, 230 / 255.0f); }
    static QColor selectionBottomColor() { return QColor::fromRgbF(84 / 255.0f, 139.1f / 255, 217 / 255.0f); }
    static QColor cardColor() { return QColor::fromRgbF(0.92f, 0.92f, 0.92f); }
};
