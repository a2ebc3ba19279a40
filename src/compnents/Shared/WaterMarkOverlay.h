#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>

class KTMedia;
class QPainter;

// The watermark settings of an item as one value: what its overlay is drawn
// from. The overlay is laid out on a canvas (the picture as the viewer sees
// it) and may be drawn at any size: the conversion draws it at the output's
// pixels, the preview at the size it shows the picture.
struct WaterMarkOverlay {
    qint64 waterMarkType = 0; // 0 text, 1 picture
    QString waterMarkText;
    QColor txtColor;
    QColor txtBgColor; // invalid: no background
    qint64 fontPixelSize = 0;
    QImage wmImage;
    double transValue = 1.0;
    qint64 position = 0; // 0 top left, 1 top right, 2 centre, 3 bottom left, 4 bottom right

    // The item's settings.
    static WaterMarkOverlay ofMedia(const KTMedia& media);

    // A text for the text type, a picture for the picture type.
    bool hasContent() const;
    // Draws the overlay laid out on a canvas of canvasSize (origin top-left)
    // through the painter's transform; false, drawing nothing, when there is
    // nothing to draw.
    bool draw(QPainter& painter, const QSizeF& canvasSize) const;
    // The overlay laid out on canvasSize and drawn straight into a
    // transparent picture of `pixels`: the layout of the canvas, the cost of
    // the picture. Null when there is nothing to draw.
    QImage imageAt(const QSizeF& canvasSize, const QSize& pixels) const;
};
