#pragma once

#include <QRectF>

// Told by the video view about every change of the crop rectangle. The
// operation is optional.
class PlayerViewCropDelegate {
public:
    virtual ~PlayerViewCropDelegate() = default;

    // The new crop rectangle in whole pixels with the origin at the
    // bottom-left, or the zero rectangle when cropping is switched off.
    virtual void playerViewDidChangeCropArea(const QRectF& rect) { (void)rect; }
};
