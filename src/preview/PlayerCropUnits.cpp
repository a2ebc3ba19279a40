/*
 * Converts crop rectangles between source pixels with a top-left origin and displayed pixels with
 * a bottom-left origin. Only x and the width are scaled by the sample aspect ratio, and the x
 * edges are rounded to whole pixels.
 */
#include "PlayerCropUnits.h"

#include "AffineMatrix2x3.h"
#include "PlayViewGeometry.h"

#include <algorithm>
#include <cmath>

double PlayerCropUnits::widthScale(MVRatio sar)
{
    // A ratio with a zero or negative part counts as square pixels.
    if (sar.num > 0 && sar.den > 0)
        return double(sar.num) / sar.den;
    return 1.0;
}

QRectF PlayerCropUnits::displayedFromSource(const QRectF& source, MVRatio sar, int pixHeight)
{
    if (!PlayViewGeometry::hasCropSize(source))
        return QRectF();
    const double s = widthScale(sar);
    const int x0 = AffineTruncToInt(std::round(source.x() * s));
    const int x1 = AffineTruncToInt(std::round((source.x() + source.width()) * s));
    // Flips y: in a source 100 high, a crop at y 10 that is 20 high gives y 70.
    const double y = double(pixHeight) - source.y() - source.height();
    return QRectF(x0, y, std::max(1, x1 - x0), source.height());
}

QRectF PlayerCropUnits::sourceFromDisplayed(const QRectF& shown, MVRatio sar, int pixWidth)
{
    if (!PlayViewGeometry::hasCropSize(shown))
        return QRectF();
    const double s = widthScale(sar);
    int x0 = AffineTruncToInt(std::round(shown.x() / s));
    int x1 = AffineTruncToInt(std::round((shown.x() + shown.width()) / s));
    if (pixWidth > 0) {
        x0 = std::clamp(x0, 0, pixWidth - 1);
        x1 = std::min(x1, pixWidth);
    }
    x1 = std::max(x1, x0 + 1);
    return QRectF(x0, std::trunc(shown.y()), x1 - x0, std::trunc(shown.height()));
}
