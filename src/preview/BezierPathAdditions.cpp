#include "BezierPathAdditions.h"

#include "ImageAdditions.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Lays over `area` the shadow that `shape`, filled, would cast: the shape
// moved by the offset, blurred by the radius, in the shadow's colour.
void drawShadowOfShape(QPainter& painter, const QPainterPath& shape, const ShadowStyle& shadow, const QRectF& area)
{
    const double radius = std::max(0.0, shadow.shadowBlurRadius);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The blur reaches three deviations (1.5 radii): what lies that far
    // outside the area still darkens its edges.
    const double reach = std::ceil(1.5 * radius) + 1.0;
    const QRectF padded = area.adjusted(-reach, -reach, reach, reach);
    const QSize pixels(static_cast<int>(std::ceil(padded.width() * ratio)),
                       static_cast<int>(std::ceil(padded.height() * ratio)));
    if (pixels.isEmpty())
        return;

    QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.scale(ratio, ratio);
        maskPainter.translate(shadow.shadowOffset - padded.topLeft());
        maskPainter.fillPath(shape, Qt::black);
    }
    QImage shade = ImageAdditions::blurredImage(mask, radius * ratio);
    {
        QPainter tint(&shade);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shade.rect(), shadow.shadowColor);
    }
    painter.drawImage(QRectF(padded.topLeft(), QSizeF(pixels) / ratio), shade);
}

void intersectClip(QPainter& painter, const QPainterPath& path)
{
    painter.setClipPath(path, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

} // namespace

void BezierPathAdditions::fillWithInnerShadow(QPainter& painter, const QPainterPath& path, const ShadowStyle& shadow)
{
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return;
    const double dx = shadow.shadowOffset.x();
    const double dy = shadow.shadowOffset.y();
    const double r = std::max(0.0, shadow.shadowBlurRadius);
    // A frame around the path, wide enough that moving and blurring it still
    // leaves it covering everything around the path.
    const QRectF grown = bounds.adjusted(-(std::abs(dx) + r), -(std::abs(dy) + r), std::abs(dx) + r, std::abs(dy) + r);
    QPainterPath frame;
    frame.setFillRule(Qt::OddEvenFill);
    frame.addRect(grown);
    frame.addPath(path);

    ImageAdditions::drawInContextUsingBlock(painter, [&](QPainter& p) {
        intersectClip(p, path);
        drawShadowOfShape(p, frame, shadow, bounds);
    });
}

void BezierPathAdditions::drawBlurWithColorRadius(QPainter& painter, const QPainterPath& path, const QColor& color,
                                                  double radius)
{
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty() && path.isEmpty())
        return;
    const double r = std::max(0.0, radius);
    const QRectF grown = bounds.adjusted(-r, -r, r, r);
    const ShadowStyle shadow = ShadowStyle::shadowWithColorOffsetBlurRadius(color, QPointF(0, 0), r);

    ImageAdditions::drawInContextUsingBlock(painter, [&](QPainter& p) {
        p.setClipRect(grown, p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        drawShadowOfShape(p, path, shadow, grown);
    });
}
