/*
 * ofMedia copies a media item's watermark settings, and draw paints them with QPainter. draw
 * places a text box or a picture through GlobalFun's placement, flipping that rectangle from a
 * bottom-left to a top-left origin. imageAt renders the same layout into a transparent picture by
 * scaling the painter from canvas units to pixels. Save and restore undo every painter change made
 * in draw.
 */
#include "WaterMarkOverlay.h"

#include "GlobalFun.h"
#include "KTMedia.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

QColor withOpacity(const QColor& colour, double opacity)
{
    const QColor rgb = colour.toRgb();
    // The colour's own alpha is replaced by the opacity clamped to 0..1, not multiplied by it.
    return QColor::fromRgbF(rgb.redF(), rgb.greenF(), rgb.blueF(), static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
}

// A rectangle with a bottom-left origin, seen with a top-left one.
QRectF flipped(const QRectF& rect, double frameHeight)
{
    // Example: in a frame 100 high, a rectangle at y 10 and 20 high becomes y 70.
    return QRectF(rect.x(), frameHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

} // namespace

WaterMarkOverlay WaterMarkOverlay::ofMedia(const KTMedia& media)
{
    WaterMarkOverlay overlay;
    overlay.waterMarkType = media.waterMarkType();
    overlay.waterMarkText = media.waterMartText();
    overlay.txtColor = media.wmTextColor();
    overlay.txtBgColor = media.wmTextBgColor();
    overlay.fontPixelSize = media.wmTextFontSize();
    overlay.wmImage = media.waterMarkImage();
    overlay.transValue = media.wmTransValue();
    overlay.position = media.wmItemPosition();
    return overlay;
}

bool WaterMarkOverlay::hasContent() const
{
    // A type other than 0 or 1 has no content, so nothing is drawn for it.
    return (waterMarkType == 0 && !waterMarkText.isEmpty()) || (waterMarkType == 1 && !wmImage.isNull());
}

bool WaterMarkOverlay::draw(QPainter& painter, const QSizeF& canvasSize) const
{
    if (!hasContent() || !(canvasSize.width() > 0) || !(canvasSize.height() > 0))
        return false;
    const double W = canvasSize.width();
    const double H = canvasSize.height();
    // A NaN or infinite opacity falls back to fully opaque. A position outside the int range is
    // passed on as -1.
    const double opacity = std::isfinite(transValue) ? std::clamp(transValue, 0.0, 1.0) : 1.0;
    const int pos = (position < INT_MIN || position > INT_MAX) ? -1 : static_cast<int>(position);
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (waterMarkType == 0) {
        const QFont font = GlobalFun::systemFontWithPixelSize(static_cast<int>(std::clamp<qint64>(fontPixelSize, 1, 4096)));
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        // The text is measured with word wrap at the canvas width before its box is placed.
        const QSizeF measured = QFontMetricsF(font).boundingRect(QRectF(0, 0, W, H), flags, waterMarkText).size();
        const QRectF place = flipped(GlobalFun::getFrameWithBkgSizeOverlaySizePosition(canvasSize, measured, pos), H);
        // Clipping to the placed box keeps the background fill and the text from spilling past it.
        painter.setClipRect(place, Qt::IntersectClip);
        if (txtBgColor.isValid())
            painter.fillRect(place, withOpacity(txtBgColor, opacity));
        painter.setFont(font);
        painter.setPen(withOpacity(txtColor.isValid() ? txtColor : QColor(Qt::white), opacity));
        painter.drawText(place, flags, waterMarkText);
    } else {
        const QRectF place =
            flipped(GlobalFun::getFrameWithBkgSizeOverlaySizePosition(canvasSize, QSizeF(wmImage.size()), pos), H);
        // The picture's pixel size serves as its size in canvas units. Its opacity multiplies the
        // painter's opacity rather than replacing it.
        painter.setOpacity(painter.opacity() * opacity);
        painter.drawImage(place, wmImage);
    }
    painter.restore();
    return true;
}

QImage WaterMarkOverlay::imageAt(const QSizeF& canvasSize, const QSize& pixels) const
{
    if (!hasContent() || pixels.isEmpty() || !(canvasSize.width() > 0) || !(canvasSize.height() > 0))
        return QImage();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Example: a 1280 by 720 canvas drawn into 640 by 360 pixels scales by 0.5, so a layout in
    // canvas units lands on the smaller picture.
    painter.scale(pixels.width() / canvasSize.width(), pixels.height() / canvasSize.height());
    draw(painter, canvasSize);
    // Ending the painter finishes the drawing before the picture is returned.
    painter.end();
    return image;
}
