/*
 * Caches the watermark as drawn at the view's size. setOverlay marks the cache stale, and draw
 * rebuilds it only when it is stale or when the canvas or pixel size has changed, then paints it
 * into the target.
 */
#include "PlayViewWaterMark.h"

#include <QPainter>

#include <cmath>

void PlayViewWaterMark::setOverlay(const WaterMarkOverlay& overlay)
{
    m_overlay = overlay;
    m_stale = true;
}

void PlayViewWaterMark::clear()
{
    setOverlay(WaterMarkOverlay());
    m_drawn = QImage();
}

void PlayViewWaterMark::draw(QPainter& painter, const QRectF& target, const QSizeF& canvasSize, qreal devicePixelRatio)
{
    if (!m_overlay.hasContent())
        return;
    // The target in device pixels, rounded: 100.4 by 50 points at ratio 2 gives 201 by 100.
    const QSize pixels(int(std::lround(target.width() * devicePixelRatio)),
                       int(std::lround(target.height() * devicePixelRatio)));
    if (pixels.isEmpty())
        return;
    if (m_stale || m_drawnCanvas != canvasSize || m_drawn.size() != pixels) {
        m_drawn = m_overlay.imageAt(canvasSize, pixels);
        m_drawnCanvas = canvasSize;
        m_stale = false;
    }
    if (!m_drawn.isNull())
        painter.drawImage(target, m_drawn);
}
