// The picture helpers of GlobalFun: encoding by file type, fitting, overlay
// placement and the watermark overlay picture.
#include "GlobalFun.h"

#include "WaterMarkOverlay.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Qt's writer format for an extension text; the texts are matched exactly.
QByteArray writerFormatFor(const QString& extension)
{
    // Each row lists up to four exact spellings, with nullptr padding the shorter rows. A
    // mixed-case text such as "Png" matches no row.
    static const struct {
        const char* texts[4];
        const char* format;
    } table[] = {
        {{"tif", "tiff", "TIF", "TIFF"}, "tiff"},
        {{"bmp", "BMP", nullptr, nullptr}, "bmp"},
        {{"gif", "GIF", nullptr, nullptr}, "gif"},
        {{"jpg", "jpeg", "JPG", "JPEG"}, "jpeg"},
        {{"jpg2000", "jpeg2000", "JPG2000", "JPEG2000"}, "jp2"},
        {{"png", "PNG", nullptr, nullptr}, "png"},
    };
    // Rows are tried in order, and the first exact match gives the writer format.
    for (const auto& row : table)
        for (const char* text : row.texts)
            if (text && extension == QLatin1String(text))
                return row.format;
    return QByteArray();
}

int wholePixels(double points)
{
    // Non-finite, zero and negative sizes become 0, so the caller's isEmpty check rejects them.
    // Other values are rounded, so 99.5 gives 100, and held at 32767.
    if (!std::isfinite(points) || points <= 0.0)
        return 0;
    return static_cast<int>(std::min(std::round(points), 32767.0));
}

QImage transparentImage(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A null image, as when allocation fails, is handed back unfilled.
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

} // namespace

QByteArray GlobalFun::imageDataRepresentationOfType(const QImage& image, const QString& extension)
{
    if (image.isNull())
        return QByteArray();
    // The writer always receives non-premultiplied 32-bit pixels, whatever format the input had.
    const QImage bitmap = image.convertToFormat(QImage::Format_ARGB32);
    const QByteArray format = writerFormatFor(extension);
    // A known extension still gives an empty result when this Qt build has no writer for its
    // format.
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return QByteArray();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(bitmap))
        return QByteArray();
    return data;
}

QSizeF GlobalFun::getSizeWithOriginMax(const QSizeF& size, const QSizeF& max, double* rate)
{
    // A zero or negative limit leaves the size unchanged and rate untouched.
    if (max.width() <= 0.0 || max.height() <= 0.0)
        return size;
    const double rx = size.width() / max.width();
    const double ry = size.height() / max.height();
    if (rx > 1.0 || ry > 1.0) {
        // The larger ratio fits both sides. For example, 400x300 into 200x200 gives ratios 2 and
        // 1.5, so the divisor is 2 and the result is 200x150.
        const double divisor = std::max(rx, ry);
        if (rate)
            *rate = divisor;
        return QSizeF(size.width() / divisor, size.height() / divisor);
    }
    return size;
}

QRectF GlobalFun::getFrameWithBkgSizeOverlaySizePosition(const QSizeF& frame, const QSizeF& overlay, int position)
{
    const double W = frame.width();
    const double H = frame.height();
    // Example: a 640x480 frame and a 200x100 overlay at position 1 give x = 640-10-200 = 430 and y
    // = 480-10-100 = 370, which is the top right with a bottom-left origin.
    const QSizeF fitted = getSizeWithOriginMax(overlay, QSizeF(W - 20.0, H - 20.0));
    const double w = fitted.width();
    const double h = fitted.height();
    double x = 0.0, y = 0.0;
    switch (position) {
    case 0: x = 10.0; y = H - 10.0 - h; break;
    case 1: x = W - 10.0 - w; y = H - 10.0 - h; break;
    case 2: x = (W - 20.0 - w) / 2.0 + 10.0; y = (H - 20.0 - h) / 2.0 + 10.0; break;
    case 3: x = 10.0; y = 10.0; break;
    case 4: x = W - 10.0 - w; y = 10.0; break;
    default: break;
    }
    return QRectF(static_cast<float>(x), static_cast<float>(y), w, h);
}

QFont GlobalFun::systemFontWithPixelSize(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Zero or negative sizes are raised to 1 pixel.
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

QImage GlobalFun::getOverlayImgWithSize(const QSizeF& canvasSize, qint64 waterMarkType,
                                        const QString& waterMarkText, const QColor& txtColor,
                                        const QColor& txtBgColor, qint64 fontPixelSize,
                                        const QImage& wmImage, double transValue,
                                        qint64 position, const QSizeF& destSize)
{
    const QSize canvasPixels(wholePixels(canvasSize.width()), wholePixels(canvasSize.height()));
    // If either side rounds to 0, there is no canvas and the result is a null image.
    if (canvasPixels.isEmpty())
        return QImage();
    const bool text = waterMarkType == 0 && !waterMarkText.isEmpty();
    const bool picture = waterMarkType == 1 && !wmImage.isNull();
    if (!text && !picture)
        return QImage();

    const WaterMarkOverlay overlay{waterMarkType, waterMarkText, txtColor, txtBgColor, fontPixelSize,
                                   wmImage,       transValue,    position};
    QImage canvas = transparentImage(canvasPixels);
    {
        QPainter painter(&canvas);
        // The overlay draws with the unrounded canvasSize, while the canvas itself has the rounded
        // pixel size.
        overlay.draw(painter, canvasSize);
    }

    const QSize destPixels(wholePixels(destSize.width()), wholePixels(destSize.height()));
    // Scaling happens only for a non-empty destination that differs from the canvas; otherwise the
    // canvas is kept as drawn.
    if (!destPixels.isEmpty() && destPixels != canvasPixels) {
        QImage scaled = transparentImage(destPixels);
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(destPixels)), canvas);
        // The painter must end before scaled replaces the canvas it was drawing on.
        painter.end();
        canvas = scaled;
    }
    // Both paths, scaled or not, end in non-premultiplied ARGB32.
    return canvas.convertToFormat(QImage::Format_ARGB32);
}
