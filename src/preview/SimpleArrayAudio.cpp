/*
 * Paints an optional title and a waveform of the stored samples into an area. The painter's state
 * is saved and restored around the drawing so that the font, pen and render hints set here do not
 * stay on the caller's painter.
 */
#include "SimpleArrayAudio.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMargin = 12.0;

} // namespace

QColor SimpleArrayAudio::waveColor()
{
    return QColor(90, 200, 255);
}

QColor SimpleArrayAudio::titleColor()
{
    return QColor(230, 230, 230);
}

void SimpleArrayAudio::renderAtTime(QPainter& painter, const QRectF& area, double /*time*/) const
{
    painter.save();
    QRectF waveArea = area;
    if (!m_title.isEmpty()) {
        QFont font = painter.font();
        // The font follows the area at one twentieth of its height, but never below 10 pixels: an
        // area 300 high gets 15.
        font.setPixelSize(std::max(10, int(area.height() / 20)));
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const QRectF titleArea(area.left() + kMargin, area.top() + kMargin, area.width() - 2 * kMargin,
                               metrics.height());
        painter.setPen(titleColor());
        painter.drawText(titleArea, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         metrics.elidedText(m_title, Qt::ElideMiddle, titleArea.width()));
        waveArea.setTop(titleArea.bottom() + kMargin);
    }
    // At least two samples are needed to space the points by step; with fewer, no wave is drawn.
    if (m_samples.size() >= 2 && waveArea.height() > 0 && area.width() > 0) {
        const double middle = waveArea.center().y();
        // reach is negative for a short area; it is floored at 0 below, which flattens the wave
        // onto the middle line.
        const double reach = waveArea.height() / 2 - kMargin;
        const double step = area.width() / double(m_samples.size() - 1);
        QPolygonF wave;
        wave.reserve(m_samples.size());
        for (qsizetype n = 0; n < m_samples.size(); ++n) {
            float v = m_samples.at(n);
            // Non-finite samples are drawn at 0, and the rest are held to -1..1, so no point lies
            // further than reach from the middle.
            if (!std::isfinite(v))
                v = 0;
            v = std::clamp(v, -1.0f, 1.0f);
            wave << QPointF(area.left() + n * step, middle - v * std::max(0.0, reach));
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(waveColor(), 2));
        painter.drawPolyline(wave);
    }
    painter.restore();
}
