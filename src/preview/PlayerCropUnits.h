#pragma once

#include "MVMediaInfoItem.h"

#include <QRectF>

// An item keeps its crop in source pixels with the origin at the top-left;
// the video view and its crop tool work in the displayed picture (the source
// widened or narrowed by its sample aspect ratio) with the origin at the
// bottom-left. These convert between the two where a rectangle is handed
// over. Only x and the width scale: the sample aspect ratio is a width share.
class PlayerCropUnits {
public:
    // From the item to the view. Each edge is rounded to a whole displayed
    // pixel, so that a rectangle the view hands back converts to the same
    // source pixels. A rectangle without a size gives the zero rectangle.
    static QRectF displayedFromSource(const QRectF& sourceTopLeft, MVRatio sar, int pixHeight);

    // From the view back to source pixels, still with the bottom-left origin:
    // whole pixels, held inside the source's width, never narrower than one
    // pixel. A rectangle without a size gives the zero rectangle.
    static QRectF sourceFromDisplayed(const QRectF& displayedBottomLeft, MVRatio sar, int pixWidth);

    // How many displayed pixels one source pixel is wide.
    static double widthScale(MVRatio sar);
};
