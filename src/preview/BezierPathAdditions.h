#pragma once

#include "ShadowStyle.h"

#include <QColor>

class QPainter;
class QPainterPath;

// Shadow drawing over a path. The shadow alone is rendered into a picture,
// blurred and tinted, then laid on the painter: unlike the toolkits that
// attach a shadow to a fill, nothing needs moving out of sight.
class BezierPathAdditions {
public:
    BezierPathAdditions() = delete;

    // Shades the inside of the path as if the area around it cast the shadow
    // onto it: a positive y offset shades the inside along its top edge.
    // The painter's state is left as it was.
    static void fillWithInnerShadow(QPainter& painter, const QPainterPath& path, const ShadowStyle& shadow);
    // Draws a blurred copy of the path in the colour, kept within the path's
    // bounds grown by the radius. No filled path underneath.
    static void drawBlurWithColorRadius(QPainter& painter, const QPainterPath& path, const QColor& color,
                                        double radius);
};
