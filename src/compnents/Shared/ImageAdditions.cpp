#include "ImageAdditions.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

void ImageAdditions::drawInRectWithContentStretch(QPainter& painter, const QImage& image, const QRectF& rect,
                                                  const QRectF& stretch)
{
    if (image.isNull())
        return;
    const double iw = image.width();
    const double ih = image.height();
    const double W = rect.width();
    const double H = rect.height();
    if (iw > W || ih > H || stretch.x() == kNotFound) {
        painter.drawImage(rect, image);
        return;
    }
    const double sx = stretch.x();
    const double sy = stretch.y();
    const double sw = std::max(1.0, stretch.width());
    const double sh = std::max(1.0, stretch.height());

    // Columns and rows as (start, length) in the picture and in the
    // destination; rows count from the bottom.
    const double srcCol[3][2] = {{0, sx}, {sx, sw}, {sx + sw, iw - sx - sw}};
    const double srcRow[3][2] = {{0, sy}, {sy, sh}, {sy + sh, ih - sy - sh}};
    const double dstCol[3][2] = {{0, sx}, {sx, W - iw + sw}, {W - (iw - sx - sw), iw - sx - sw}};
    const double dstRow[3][2] = {{0, sy}, {sy, H - ih + sh}, {H - (ih - sy - sh), ih - sy - sh}};

    // Bottom left, middle left, top left, top middle, top right, middle right,
    // bottom right, bottom middle, centre.
    static const int order[9][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}, {1, 1}};
    for (const auto& [c, r] : order) {
        if (srcCol[c][1] <= 0 || srcRow[r][1] <= 0 || dstCol[c][1] <= 0 || dstRow[r][1] <= 0)
            continue;
        const QRectF source(srcCol[c][0], ih - srcRow[r][0] - srcRow[r][1], srcCol[c][1], srcRow[r][1]);
        const QRectF target(rect.x() + dstCol[c][0], rect.y() + H - dstRow[r][0] - dstRow[r][1], dstCol[c][1],
                            dstRow[r][1]);
        painter.drawImage(target, image, source);
    }
}

void ImageAdditions::drawInRectWithLeftCapWidthTopCapHeight(QPainter& painter, const QImage& image,
                                                            const QRectF& rect, double leftCapWidth,
                                                            double topCapHeight)
{
    drawInRectWithContentStretch(painter, image, rect,
                                 QRectF(leftCapWidth, rect.height() - topCapHeight, 1.0, 1.0));
}

QImage ImageAdditions::imageWithAlpha(const QImage& image, float alpha)
{
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return result;
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setOpacity(std::clamp(static_cast<double>(alpha), 0.0, 1.0));
    painter.drawImage(0, 0, image);
    return result;
}

QByteArray ImageAdditions::fileTypeForFile(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("png"))
        return "png";
    if (ext == QLatin1String("gif"))
        return "gif";
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return "jpeg";
    return "tiff";
}

bool ImageAdditions::writeToFile(const QImage& image, const QString& path)
{
    const QByteArray format = fileTypeForFile(path);
    if (image.isNull() || !QImageWriter::supportedImageFormats().contains(format))
        return false;
    QImageWriter writer(path, format);
    return writer.write(image);
}
