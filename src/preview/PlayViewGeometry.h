#pragma once

#include "MVMediaInfoItem.h"

#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

// Where the video view puts the picture, as plain arithmetic. View
// coordinates have their origin at the bottom-left, y upward; image
// coordinates are pixels of the displayed picture, origin bottom-left.
class PlayViewGeometry {
public:
    // The part of the frame shown (fractions of the frame, texY from the
    // bottom) and where it is drawn: left edge, upper edge (in view
    // coordinates), width and height.
    struct Fit {
        double texX = 0, texY = 0, texWidth = 1, texHeight = 1;
        int rasPosX = 0, rasPosY = 0, rasWidth = 0, rasHeight = 0;
        float fZoomValue = 0;
    };

    // Fits the frame into the drawing rectangle by the display aspect ratio;
    // in preview mode (0) only the cropped part, filling the rectangle; in
    // edit mode (1) the whole frame, moved by the 7-point inset. Nothing
    // without a frame size.
    static std::optional<Fit> fitPicture(int curWidth, int curHeight, MVRatio dar, int playerMode,
                                         const QRectF& rcCroped, const QSizeF& drawSize);

    // The picture's size once the display aspect ratio is applied.
    static QSizeF origenImgSize(int curWidth, int curHeight, MVRatio dar);

    // The largest centred rectangle of the crop type's ratio (1: 4:3,
    // 2: 16:9) inside the picture; the whole picture for the free type 3 and
    // the zero rectangle for 0.
    static QRectF fittedCropRect(int cropType, const QSizeF& pictureSize);

    // Where the picture lands in widget coordinates (origin top-left).
    static QRectF targetInWidget(const Fit& fit, double boundsHeight);
    // Where a kept region of the displayed picture (image coordinates; no
    // size: the whole picture) lands in widget coordinates. In preview mode
    // (0) the picture drawn is the kept region already; in edit mode the
    // whole picture is drawn and the region lies inside it.
    static QRectF keptInWidget(const Fit& fit, int playerMode, const QRectF& kept, const QSizeF& pictureSize,
                               double boundsHeight);
    // The part of an image of the given size that is shown, in the image's
    // own pixel coordinates (origin top-left).
    static QRectF sourceInImage(const Fit& fit, const QSizeF& imageSize);

    // The size, in device pixels, at which the whole frame would be drawn
    // (the part shown fills the target in the widget): what the player
    // scales pictures down to. Empty when nothing is drawn.
    static QSize drawnPictureSize(const Fit& fit, double boundsHeight, double devicePixelRatio);

    // True for a rectangle with a width and a height above 0: anything else
    // means no crop.
    static bool hasCropSize(const QRectF& rect);
};
