/*
 * Works out where a curWidth by curHeight picture lands in a play view and which part of it shows.
 * fitPicture yields a Fit whose tex fields are fractions of the picture counted from its bottom
 * and whose ras fields are view pixels with origin bottom-left. targetInWidget and sourceInImage
 * turn a Fit into the widget and image rectangles that QPainter::drawImage takes, flipping rows;
 * drawnPictureSize and keptInWidget build on targetInWidget.
 */
#include "PlayViewGeometry.h"

#include "AffineMatrix2x3.h"

#include <algorithm>
#include <cmath>

namespace {

// The 7-point border around the picture in edit mode.
constexpr int kEditInset = 7;

} // namespace

QSizeF PlayViewGeometry::origenImgSize(int curWidth, int curHeight, MVRatio dar)
{
    // The height stays and the width follows the ratio: 720 rows at 16:9 give 1280x720; a zero num
    // or den keeps the stored size.
    if (dar.num != 0 && dar.den != 0)
        return QSizeF(double(dar.num) * curHeight / dar.den, curHeight);
    return QSizeF(curWidth, curHeight);
}

std::optional<PlayViewGeometry::Fit> PlayViewGeometry::fitPicture(int curWidth, int curHeight, MVRatio dar,
                                                                  int playerMode, const QRectF& rcCroped,
                                                                  const QSizeF& drawSize)
{
    if (curWidth <= 0 || curHeight <= 0)
        return std::nullopt;
    const QSizeF shown = origenImgSize(curWidth, curHeight, dar);
    double w = shown.width();
    double h = shown.height();
    if (!(w > 0) || !std::isfinite(w))
        w = curWidth;

    Fit fit;
    // Only mode 0 crops: tex becomes the crop as fractions of the shown size, and the crop's own
    // size is what gets fitted.
    if (playerMode == 0 && hasCropSize(rcCroped)) {
        fit.texX = rcCroped.x() / w;
        fit.texY = rcCroped.y() / h;
        fit.texWidth = rcCroped.width() / w;
        fit.texHeight = rcCroped.height() / h;
        w = rcCroped.width();
        h = rcCroped.height();
    }
    // Example: 1280x720 into 800x600 gives zoom 0.625, a 800x450 rectangle, rasPosX 0 and rasPosY
    // 600 - 75 = 525, its upper edge.
    const double zoom = std::min(drawSize.height() / h, drawSize.width() / w);
    fit.rasPosX = AffineTruncToInt((drawSize.width() - w * zoom) * 0.5);
    fit.rasPosY = AffineTruncToInt(drawSize.height() - (drawSize.height() - h * zoom) * 0.5);
    fit.rasWidth = AffineTruncToInt(w * zoom);
    fit.rasHeight = AffineTruncToInt(h * zoom);
    if (playerMode == 1) {
        fit.rasPosX += kEditInset;
        fit.rasPosY += kEditInset;
    }
    fit.fZoomValue = float(zoom);
    return fit;
}

QRectF PlayViewGeometry::fittedCropRect(int cropType, const QSizeF& pictureSize)
{
    const int w = AffineTruncToInt(pictureSize.width());
    const int h = AffineTruncToInt(pictureSize.height());
    if (cropType == 3)
        return QRectF(0, 0, w, h);
    if ((cropType != 1 && cropType != 2) || w <= 0 || h <= 0)
        return QRectF();
    const double r = cropType == 1 ? 4.0 / 3.0 : 16.0 / 9.0;
    // A picture narrower than the ratio keeps its width and loses rows: 1000x1000 at 16:9 gives y
    // 219, height 562; the other branch cuts columns instead, never below 1.
    if (r >= double(w) / h) {
        const int height = std::max(1, AffineTruncToInt(w / r));
        return QRectF(0, AffineTruncToInt((h - height) * 0.5), w, height);
    }
    const int width = std::max(1, AffineTruncToInt(r * h));
    return QRectF(AffineTruncToInt((w - width) * 0.5), 0, width, h);
}

QRectF PlayViewGeometry::targetInWidget(const Fit& fit, double boundsHeight)
{
    // The quad spans the upper edge rasPosY down to boundsHeight - rasPosY in
    // view coordinates; turned to widget rows, its top is boundsHeight - rasPosY.
    const double top = boundsHeight - fit.rasPosY;
    // The height is 2*rasPosY - boundsHeight: bounds 600 with rasPosY 525 gives top 75 and height
    // 450, matching a Fit made for that height.
    return QRectF(fit.rasPosX, top, fit.rasWidth, fit.rasPosY - top);
}

QRectF PlayViewGeometry::keptInWidget(const Fit& fit, int playerMode, const QRectF& kept, const QSizeF& pictureSize,
                                      double boundsHeight)
{
    const QRectF drawn = targetInWidget(fit, boundsHeight);
    // Outside mode 0 the kept rect was not applied to tex, so it is mapped onto the drawn
    // rectangle, its y flipped from bottom-up to widget rows.
    if (playerMode == 0 || !hasCropSize(kept) || !(pictureSize.width() > 0) || !(pictureSize.height() > 0))
        return drawn;
    const double sx = drawn.width() / pictureSize.width();
    const double sy = drawn.height() / pictureSize.height();
    return QRectF(drawn.x() + kept.x() * sx, drawn.y() + (pictureSize.height() - kept.y() - kept.height()) * sy,
                  kept.width() * sx, kept.height() * sy);
}

QRectF PlayViewGeometry::sourceInImage(const Fit& fit, const QSizeF& imageSize)
{
    // texY 0.1 with texHeight 0.5 on a 100-row image starts at row (1 - 0.6) * 100 = 40.
    return QRectF(fit.texX * imageSize.width(), (1.0 - fit.texY - fit.texHeight) * imageSize.height(),
                  fit.texWidth * imageSize.width(), fit.texHeight * imageSize.height());
}

QSize PlayViewGeometry::drawnPictureSize(const Fit& fit, double boundsHeight, double devicePixelRatio)
{
    const QRectF target = targetInWidget(fit, boundsHeight);
    if (!(target.width() > 0) || !(target.height() > 0) || !(fit.texWidth > 0) || !(fit.texHeight > 0)
        || !(devicePixelRatio > 0))
        return {};
    // A whole number that floating point missed by a hair stays that number.
    auto pixels = [](double v) { return int(std::min(std::ceil(v - 1e-6), double(1 << 20))); };
    // The whole picture's size at this scale, in device pixels: 400 wide showing half the picture
    // at ratio 2 gives 1600; each side is capped at 2^20.
    return QSize(pixels(target.width() / fit.texWidth * devicePixelRatio),
                 pixels(target.height() / fit.texHeight * devicePixelRatio));
}

bool PlayViewGeometry::hasCropSize(const QRectF& rect)
{
    // A NaN fails every comparison, so it counts as no crop.
    return rect.width() > 0 && rect.height() > 0 && std::isfinite(rect.x()) && std::isfinite(rect.y())
        && std::isfinite(rect.width()) && std::isfinite(rect.height());
}
