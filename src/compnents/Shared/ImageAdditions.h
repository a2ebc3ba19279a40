#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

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
};
