#pragma once

#include "AffineMatrix2x3.h"

#include <QSizeF>

// What an overlay tool needs of the view it serves. View coordinates are the
// view's points with the origin at its bottom-left, y upward; image
// coordinates are pixels of the displayed picture, origin bottom-left.
class XeeToolHost {
public:
    virtual ~XeeToolHost() = default;

    virtual AffineMatrix2x3 imageToViewTransformMatrix() const = 0;
    virtual AffineMatrix2x3 viewToImageTransformMatrix() const = 0;
    // The picture's size in image coordinates: the bounds the tool keeps to.
    virtual QSizeF origenImgSize() const = 0;
    // The view's size in points, for drawing.
    virtual QSizeF boundsSize() const = 0;
    // Asks for a redraw.
    virtual void invalidate() = 0;
};
