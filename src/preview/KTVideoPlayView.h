#pragma once

#include "DisplayedPicture.h"
#include "KTPlayerActionView.h"
#include "MVMediaInfoItem.h"
#include "PlayViewWaterMark.h"
#include "XeeToolHost.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>

#include <memory>

class PlayerViewCropDelegate;
class XeeCropTool;
class XeeTool;

// Shows a video frame fitted by the item's display aspect ratio, with the
// item's watermark over it. In preview mode (0) only the cropped part,
// filling the view; in edit mode (1) the whole frame inset by 7 points, with
// the crop overlay tool, its cursors and a crop delegate told of every
// change.
//
// Crop rectangles here are in pixels of the displayed picture (the frame
// widened by its display aspect ratio), origin bottom-left.
class KTVideoPlayView : public KTPlayerActionView, public XeeToolHost {
    Q_OBJECT
public:
    explicit KTVideoPlayView(QWidget* parent = nullptr);
    ~KTVideoPlayView() override;

    // Mode 0 drops the crop type and draws into the whole view; any other
    // mode draws into the view inset by 7 points. Does not refit.
    void setPlayerMode(int mode);
    int playerMode() const { return eumPlayerMode; }

    // The frame size of the item (its pixel size); refits.
    void setImgSize(const QSizeF& size);
    void setDisplay_aspect_ratio(MVRatio ratio) { _display_aspect_ratio = ratio; }
    MVRatio display_aspect_ratio() const { return _display_aspect_ratio; }
    void updateAspectRatio();

    // Where the picture lies in view coordinates (origin bottom-left).
    QRectF imageRect() const;

    // XeeToolHost
    AffineMatrix2x3 imageToViewTransformMatrix() const override;
    AffineMatrix2x3 viewToImageTransformMatrix() const override;
    QSizeF origenImgSize() const override;
    QSizeF boundsSize() const override;
    void invalidate() override;

    // The item's watermark, laid out on the picture that is kept (the crop
    // region, or the whole picture without one), so that each position is a
    // corner or the centre of what the output shows. It is drawn at the size
    // it is seen: its cost follows the view, not the source. One without
    // content removes it.
    void setWaterMarkOverlay(const WaterMarkOverlay& overlay);
    const WaterMarkOverlay& waterMarkOverlay() const { return m_waterMark.overlay(); }
    bool hasWaterMark() const { return m_waterMark.hasContent(); }
    // The kept region the watermark is laid out on, in image coordinates.
    QRectF keptRect() const;

    // The current frame, to be made into an image on any thread; null
    // without one.
    DisplayedPicture displayedPicture() const;
    // The current frame whole, as it is seen: opaque, at the display size (a
    // frame of wide or narrow pixels is widened or narrowed); null without one.
    // A large picture takes long: DisplayedPicture makes it off this thread.
    QImage curDisplayingImage() const;
    // The same frame as JPEG; empty without one.
    QByteArray curDisplayingImageData() const;
    // The current frame's rows packed, 3 bytes a pixel, and its size.
    QByteArray curDrawingImgDataWithWidthHeight(int* width, int* height) const;

    // 0 none, 1 fixed 4:3, 2 fixed 16:9, 3 free. Fits a new rectangle.
    void setCropMode(int type);
    // Keeps the current crop rectangle and puts the tool on it.
    void setCropModeNoFit(int type);
    int cropMode() const { return eumCropType; }
    // A rectangle without a size means no crop. The tool gets it too.
    void setCropRect(const QRectF& rect);
    QRectF cropRect() const { return rcCroped; }
    void prepareCropShow();

    XeeTool* tool() const { return m_tool.get(); }
    XeeCropTool* cropTool() const;
    void setTool(std::unique_ptr<XeeTool> tool);
    // Replays the pointer's position to the tool and updates the cursor.
    void invalidateTool();
    void updateCursorForMousePosition(QPointF p);

    // Drop the frame, the crop rectangle and the tool; releasePlayer drops
    // the watermark too. The last frame stays for snapshots. While a crop
    // drag is under way, flushDisplay leaves the rectangle and the tool to it.
    void releasePlayer();
    void flushDisplay() override;
    // The mouse button went down on the crop overlay and is not up yet.
    bool isCropDragging() const { return clicking; }

    // Not owned: a delegate that goes first must be cleared here.
    PlayerViewCropDelegate* cropDelegate() const { return m_cropDelegate; }
    void setCropDelegate(PlayerViewCropDelegate* delegate) { m_cropDelegate = delegate; }

    float zoomValue() const { return fZoomValue; }
    QRectF drawingRect() const { return rcDrawImg; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseExitedAt(QEvent* event, QPointF location) override;

private:
    // The mouse goes to the crop tool only in edit mode with a crop type.
    bool handlesCrop() const { return eumPlayerMode != 0 && eumCropType != 0; }
    void tellCropDelegate(const QRectF& rect);

    float fZoomValue = 0;
    std::unique_ptr<XeeTool> m_tool;
    bool inside = false;
    bool clicking = false;
    int eumCropType = 0;
    int eumPlayerMode = 0;
    QRectF rcDrawImg;
    QRectF rcCroped;
    void drawWaterMark(QPainter& painter);

    PlayViewWaterMark m_waterMark;
    PlayerViewCropDelegate* m_cropDelegate = nullptr;
    MVRatio _display_aspect_ratio;
    QPointF m_lastMousePoint;
};
