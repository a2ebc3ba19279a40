#pragma once

#include <QColor>
#include <QPointF>

// How a shadow falls, for painting with QPainter (Qt has no shadow object of
// its own outside the graphics effects). The offset is in the painter's
// coordinates, so a positive y moves the shadow down; the blur radius is in
// the same units and blurs like a Gaussian of half that deviation.
struct ShadowStyle {
    QColor shadowColor = QColor(0, 0, 0, 85); // black at one third, the usual shadow
    QPointF shadowOffset;
    double shadowBlurRadius = 0.0;

    static ShadowStyle shadowWithColorOffsetBlurRadius(const QColor& color, const QPointF& offset, double blurRadius)
    {
        return ShadowStyle{color, offset, blurRadius};
    }

    bool operator==(const ShadowStyle&) const = default;
};
