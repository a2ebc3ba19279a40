#pragma once

#include "WaterMarkOverlay.h"

#include <QImage>
#include <QRectF>

class QPainter;

// The watermark of a play view: the item's settings and the overlay as last
// drawn. It is laid out on the kept picture's size and drawn at the size the
// view shows that picture, so its cost follows the view, not the source; it
// is composed again only when the settings, the kept size or the drawn size
// change.
class PlayViewWaterMark {
public:
    void setOverlay(const WaterMarkOverlay& overlay);
    const WaterMarkOverlay& overlay() const { return m_overlay; }
    bool hasContent() const { return m_overlay.hasContent(); }
    // Drops the settings and the drawn overlay.
    void clear();

    // Draws the overlay laid out on a picture of canvasSize into target
    // (widget coordinates), at devicePixelRatio device pixels a point.
    void draw(QPainter& painter, const QRectF& target, const QSizeF& canvasSize, qreal devicePixelRatio);

private:
    WaterMarkOverlay m_overlay;
    bool m_stale = true;
    QImage m_drawn;
    QSizeF m_drawnCanvas;
};
