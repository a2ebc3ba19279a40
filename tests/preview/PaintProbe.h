#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// What a widget paints, laid over a colour that no view here uses, so that a
// pixel left at that colour was not painted.
namespace paintprobe {

inline const QColor kUnder(1, 2, 3);

inline QImage paintOf(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(kUnder);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// How many pixels of the image differ from the colour.
inline int pixelsOtherThan(const QImage& image, const QColor& color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) != color;
    return count;
}

} // namespace paintprobe
