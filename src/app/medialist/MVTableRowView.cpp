/*
 * Static painters for the media row's card, which MVTableCellView draws into cached pixmaps. The
 * background fills the whole row, then lays a light card over it. The selection paints a gradient
 * card over that background. Both go through cardPath, so their shapes match exactly.
 */
#include "MVTableRowView.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

QColor white(float level)
{
    return QColor::fromRgbF(level, level, level);
}

} // namespace

QPainterPath MVTableRowView::cardPath(const QRectF& bounds)
{
    QPainterPath path;
    // With bounds on whole pixels, the 3.5 inset puts the 1-pixel edge on pixel centres.
    path.addRoundedRect(bounds.adjusted(3.5, 3.5, -3.5, -3.5), 10, 10);
    return path;
}

void MVTableRowView::drawBackgroundInRect(QPainter* painter, const QRectF& bounds, const QColor& rowColor)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(bounds, rowColor);
    const QPainterPath card = cardPath(bounds);
    painter->fillPath(card, cardColor());
    painter->strokePath(card, QPen(white(0.82f), 1));
    painter->restore();
}

void MVTableRowView::drawSelectionInRect(QPainter* painter, const QRectF& bounds)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = cardPath(bounds);
    const QRectF box = card.boundingRect();
    // The gradient runs over the card's own box rather than the whole row, so its full range shows
    // on the card.
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, selectionTopColor());
    gradient.setColorAt(1, selectionBottomColor());
    painter->fillPath(card, gradient);
    painter->strokePath(card, QPen(white(0.42f), 1));
    painter->restore();
}
