#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>

// Pictures the list rows draw again on every paint, made once at the size
// they are drawn and kept in the application's pixmap cache (main thread
// only), so that a paint copies pixels instead of scaling and converting
// them. A picture that changes gets a new cache key and so a new entry.
namespace PaintCache {

// The image scaled smoothly to exactly `size` (device-independent pixels)
// for a device of the given pixel ratio. Null for a null image or size.
QPixmap scaledPicture(const QImage& image, const QSize& size, qreal devicePixelRatio);

// A horizontal bar of `size` made of three images: the left and right caps
// at their own width, the middle stretched between them; transparent where
// the images are.
QPixmap threePartBar(const QImage& left, const QImage& middle, const QImage& right, const QSize& size,
                     qreal devicePixelRatio);

} // namespace PaintCache
