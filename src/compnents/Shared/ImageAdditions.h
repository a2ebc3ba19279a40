#pragma once

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

// Picture drawing helpers shared by the styled views and the play views.
// Destination rectangles are in the painter's coordinates; stretch rectangles
// are in the picture's pixels with the origin at its bottom-left corner.
class ImageAdditions {
public:
    ImageAdditions() = delete;

    // The stretch x that means "no stretch": the whole picture is drawn scaled.
    static constexpr double kNotFound = 9223372036854775807.0;

    // Nine-part drawing: the corners keep their size, the stretch band is
    // scaled to fill. A picture larger than the rectangle, or a stretch x of
    // kNotFound, is drawn scaled whole instead.
    static void drawInRectWithContentStretch(QPainter& painter, const QImage& image, const QRectF& rect,
                                             const QRectF& stretch);
    // Nine-part drawing with a one-pixel stretch band after the left cap and
    // below the top cap.
    static void drawInRectWithLeftCapWidthTopCapHeight(QPainter& painter, const QImage& image,
                                                       const QRectF& rect, double leftCapWidth,
                                                       double topCapHeight);
    // A new picture of the same size with the picture drawn at that opacity.
    static QImage imageWithAlpha(const QImage& image, float alpha);
    // The writer format for a file name, by its lower-cased extension: "png",
    // "gif", "jpeg" (jpg, jpeg), else "tiff".
    static QByteArray fileTypeForFile(const QString& fileName);
    // Writes the picture in the type of fileTypeForFile; false when that type
    // cannot be written or the write fails.
    static bool writeToFile(const QImage& image, const QString& path);

    // Saves the painter's state, hands the painter to the block and restores
    // the state afterwards; an empty block does nothing.
    static void drawInContextUsingBlock(QPainter& painter, const std::function<void(QPainter&)>& block);

    // Gradients are their colour stops: evenly spread over the colours, or
    // from the first colour to the second. Fewer than two colours: no stops.
    static QGradientStops gradientWithColors(const QList<QColor>& colors);
    static QGradientStops gradientWithStartingColorEndingColor(const QColor& start, const QColor& end);
    // Fills the rectangle with the gradient running at the angle, in degrees
    // counter-clockwise as seen on screen: 0 runs from left to right, 90 from
    // bottom to top, -90 from top to bottom. The ends sit on the rectangle's
    // outermost corners, so the whole gradient shows and nothing extends it.
    static void drawGradientInRectAngle(QPainter& painter, const QGradientStops& gradient, const QRectF& rect,
                                        double angle);

    // A Gaussian blur of the picture (deviation half the radius); pixels
    // beyond its edges count as transparent. A radius of 0 or less, or a
    // null picture, answers the picture unchanged (as premultiplied ARGB).
    static QImage blurredImage(const QImage& image, double radius);

    // A horizontal bar with round caps, stroked in the pen's colour inside
    // the rectangle: line width height - 3 (at least the thinnest line), from
    // (x + h/2 + 2, y + h/2) to (x + w - h/2 - 2, y + h/2).
    static void drawRoundCappedBar(QPainter& painter, const QRectF& rect);
};
