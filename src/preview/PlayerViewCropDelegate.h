#pragma once

#include "KTMedia.h"

#include <QRectF>

// Told by the video view about every change of the crop rectangle. The
// operation is optional.
class PlayerViewCropDelegate {
public:
    virtual ~PlayerViewCropDelegate() = default;

    // The new crop rectangle in whole pixels with the origin at the
    // bottom-left, or the zero rectangle when cropping is switched off.
    virtual void playerViewDidChangeCropArea(const QRectF& rect) { (void)rect; }

    // The same report handed on by a player, with the item it is about: the
    // item the player showed when its view reported (none when it showed
    // none). A delegate that keeps the crop in an item writes it only into
    // that one.
    virtual void playerViewDidChangeCropAreaOfMedia(const KTMediaPtr& media, const QRectF& rect)
    {
        (void)media;
        playerViewDidChangeCropArea(rect);
    }
};
