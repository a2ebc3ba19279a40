/*
 * Builds pixmaps at device pixel size and keeps them in QPixmapCache, under keys made from the
 * source images' cacheKey, the logical size and the pixel ratio, so another size or ratio is a
 * separate entry.
 */
#include "PaintCache.h"

#include <QPainter>
#include <QPixmapCache>

namespace {

QString sizeKey(const QSize& size, qreal devicePixelRatio)
{
    // A size of 20x10 at ratio 2 gives "20x10@2".
    return QStringLiteral("%1x%2@%3").arg(size.width()).arg(size.height()).arg(devicePixelRatio);
}

QPixmap canvas(const QSize& size, qreal devicePixelRatio)
{
    // A 20x10 logical canvas at ratio 2 has 40x20 device pixels; the transparent fill leaves
    // unpainted parts see-through.
    QPixmap pixmap((QSizeF(size) * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap PaintCache::scaledPicture(const QImage& image, const QSize& size, qreal devicePixelRatio)
{
    if (image.isNull() || size.isEmpty())
        return {};
    const QString key = QStringLiteral("picture:%1:%2").arg(image.cacheKey()).arg(sizeKey(size, devicePixelRatio));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    // An image already at the device size is converted without scaling; otherwise it is stretched
    // without keeping its aspect ratio.
    pixmap = QPixmap::fromImage(
        image.size() == pixels ? image : image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap PaintCache::threePartBar(const QImage& left, const QImage& middle, const QImage& right, const QSize& size,
                                 qreal devicePixelRatio)
{
    if (size.isEmpty())
        return {};
    const QString key = QStringLiteral("bar:%1:%2:%3:%4")
                            .arg(left.cacheKey())
                            .arg(middle.cacheKey())
                            .arg(right.cacheKey())
                            .arg(sizeKey(size, devicePixelRatio));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = canvas(size, devicePixelRatio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int leftWidth = left.isNull() ? 0 : left.width();
    const int rightWidth = right.isNull() ? 0 : right.width();
    if (!left.isNull())
        painter.drawImage(QRect(0, 0, leftWidth, size.height()), left);
    // The middle gets what the caps leave, clamped at 0: a bar 100 wide with caps of 10 and 12
    // stretches the middle over 78; when the caps fill the width, the middle is not drawn.
    const int middleWidth = std::max(0, size.width() - leftWidth - rightWidth);
    if (!middle.isNull() && middleWidth > 0)
        painter.drawImage(QRect(leftWidth, 0, middleWidth, size.height()), middle);
    if (!right.isNull())
        painter.drawImage(QRect(size.width() - rightWidth, 0, rightWidth, size.height()), right);
    // The painter ends before the pixmap is stored, so the cached copy holds the finished drawing.
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}
