/*
 * Draws the current video frame, its watermark and, in edit mode, the crop tool, and turns mouse
 * input into crop edits. Geometry flows one way. The image size, display aspect ratio, mode and
 * view size feed PlayViewGeometry::fitPicture in updateAspectRatio, and the raster and texture
 * fields it sets are read by imageRect and the tool's transforms. The crop state is eumCropType,
 * rcCroped and the tool in m_tool. prepareCropShow and setCropModeNoFit make or reuse an
 * XeeCropTool, and drags report the tool's rectangle to the crop delegate. The clicking flag marks
 * a drag under way.
 */
#include "KTVideoPlayView.h"

#include "GlobalFun.h"
#include "PlayViewGeometry.h"
#include "PlayerViewCropDelegate.h"
#include "XeeCropTool.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The border around the picture in edit mode, room for the crop handles.
constexpr int kEditInset = 7;

} // namespace

KTVideoPlayView::KTVideoPlayView(QWidget* parent)
    : KTPlayerActionView(parent)
{
    shouldFlushBuffer = false;
    // Starts as the whole widget; resizeEvent recomputes it from the new size.
    rcDrawImg = QRectF(rect());
}

KTVideoPlayView::~KTVideoPlayView() = default;

void KTVideoPlayView::setPlayerMode(int mode)
{
    eumPlayerMode = mode;
    if (mode != 0) {
        // For example, a 640x480 view in edit mode draws into (7, 7, 626, 466).
        rcDrawImg = QRectF(kEditInset, kEditInset, width() - 2 * kEditInset, height() - 2 * kEditInset);
    } else {
        // Mode 0 drops the crop type, which also tells the crop delegate of a null rectangle.
        setCropMode(0);
        rcDrawImg = QRectF(rect());
    }
}

void KTVideoPlayView::resizeEvent(QResizeEvent* event)
{
    KTPlayerActionView::resizeEvent(event);
    // Reapplying the mode recomputes rcDrawImg for the new size before the picture is refitted.
    setPlayerMode(eumPlayerMode);
    updateAspectRatio();
}

void KTVideoPlayView::setImgSize(const QSizeF& size)
{
    iWidth = curWidth = AffineTruncToInt(size.width());
    iHeight = curHeight = AffineTruncToInt(size.height());
    updateAspectRatio();
}

void KTVideoPlayView::updateAspectRatio()
{
    const auto fit = PlayViewGeometry::fitPicture(curWidth, curHeight, _display_aspect_ratio, eumPlayerMode,
                                                  rcCroped, rcDrawImg.size());
    // Without a fit the previous geometry and zoom stay and nothing is repainted.
    if (!fit)
        return;
    texX = fit->texX;
    texY = fit->texY;
    texWidth = fit->texWidth;
    texHeight = fit->texHeight;
    rasPosX = fit->rasPosX;
    rasPosY = fit->rasPosY;
    rasWidth = fit->rasWidth;
    rasHeight = fit->rasHeight;
    fZoomValue = fit->fZoomValue;
    tellDrawSize();
    update();
}

QSizeF KTVideoPlayView::origenImgSize() const
{
    return PlayViewGeometry::origenImgSize(curWidth, curHeight, _display_aspect_ratio);
}

QSizeF KTVideoPlayView::boundsSize() const
{
    return QSizeF(size());
}

QRectF KTVideoPlayView::imageRect() const
{
    // The tool works on the displayed picture, so its pixels are the
    // displayed size, not the frame's.
    const QSizeF shown = origenImgSize();
    // The size is the displayed picture scaled by fZoomValue: a 1920x1080 picture at zoom 0.25
    // covers 480x270.
    return QRectF(rasPosX, height() - rasPosY, float(shown.width()) * fZoomValue,
                  float(shown.height()) * fZoomValue);
}

AffineMatrix2x3 KTVideoPlayView::imageToViewTransformMatrix() const
{
    const QSizeF shown = origenImgSize();
    // Maps the displayed picture's pixels onto imageRect; the crop tool works through this
    // transform and its inverse below.
    return AffineMatrixFromRectToRect(QRectF(0, 0, shown.width(), shown.height()), imageRect());
}

AffineMatrix2x3 KTVideoPlayView::viewToImageTransformMatrix() const
{
    const QSizeF shown = origenImgSize();
    return AffineMatrixFromRectToRect(imageRect(), QRectF(0, 0, shown.width(), shown.height()));
}

void KTVideoPlayView::invalidate()
{
    update();
}

void KTVideoPlayView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    drawFrame(painter);
    drawWaterMark(painter);
    if (eumPlayerMode != 0) {
        if (m_tool) {
            painter.save();
            // Flips the painter so the tool's bottom-left view points land on the right widget
            // pixels.
            painter.translate(0, height());
            painter.scale(1, -1);
            m_tool->draw(painter);
            painter.restore();
        }
    } else if (m_tool || eumCropType != 0) {
        // A preview never carries an overlay; the crop rectangle stays and
        // still cuts the picture.
        setCropMode(0);
    }
}

void KTVideoPlayView::setWaterMarkOverlay(const WaterMarkOverlay& overlay)
{
    m_waterMark.setOverlay(overlay);
    update();
}

QRectF KTVideoPlayView::keptRect() const
{
    const QSizeF shown = origenImgSize();
    const QRectF whole(0, 0, shown.width(), shown.height());
    // A preview keeps the stored crop; edit mode follows the tool's live rectangle. Each falls
    // back to the whole picture when its rectangle has no size.
    if (eumPlayerMode == 0)
        return PlayViewGeometry::hasCropSize(rcCroped) ? rcCroped : whole;
    // In the sheet the region follows the crop tool as it is dragged.
    if (const XeeCropTool* crop = cropTool())
        if (PlayViewGeometry::hasCropSize(crop->croppingRect()))
            return crop->croppingRect();
    return whole;
}

void KTVideoPlayView::drawWaterMark(QPainter& painter)
{
    // Nothing is drawn until a fit has given the picture a size.
    if (!m_waterMark.hasContent() || rasWidth <= 0 || rasHeight <= 0)
        return;
    // Only the raster fields of the fit are filled in before it is handed to keptInWidget.
    PlayViewGeometry::Fit fit;
    fit.rasPosX = rasPosX;
    fit.rasPosY = rasPosY;
    fit.rasWidth = rasWidth;
    fit.rasHeight = rasHeight;
    const QRectF kept = keptRect();
    const QRectF target = PlayViewGeometry::keptInWidget(fit, eumPlayerMode, kept, origenImgSize(), height());
    m_waterMark.draw(painter, target, kept.size(), devicePixelRatioF());
}

DisplayedPicture KTVideoPlayView::displayedPicture() const
{
    // The item's size may not have reached the view yet: the aspect ratio
    // is applied to the picture's own size.
    if (curData.isNull())
        return DisplayedPicture();
    return DisplayedPicture(fullPicture(), curData, _display_aspect_ratio);
}

QImage KTVideoPlayView::curDisplayingImage() const
{
    return displayedPicture().image();
}

QByteArray KTVideoPlayView::curDisplayingImageData() const
{
    const QImage image = curDisplayingImage();
    if (image.isNull())
        return QByteArray();
    // Encoded as JPEG; a null image gives empty bytes.
    return GlobalFun::imageDataRepresentationOfType(image, QStringLiteral("jpg"));
}

QByteArray KTVideoPlayView::curDrawingImgDataWithWidthHeight(int* width, int* height) const
{
    // Without a frame, the sizes written are 0 and the bytes are empty.
    const QImage whole = fullFrame();
    const QImage frame = whole.isNull() ? QImage() : whole.convertToFormat(QImage::Format_RGB888);
    if (width)
        *width = frame.width();
    if (height)
        *height = frame.height();
    QByteArray bytes;
    // The rows are copied one at a time because QImage pads each scan line to 32 bits. A
    // 641-pixel-wide frame takes 1923 bytes a row, while its scan line holds 1924.
    const qsizetype row = qsizetype(frame.width()) * 3;
    bytes.reserve(row * frame.height());
    for (int y = 0; y < frame.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(frame.constScanLine(y)), row);
    return bytes;
}

XeeCropTool* KTVideoPlayView::cropTool() const
{
    return dynamic_cast<XeeCropTool*>(m_tool.get());
}

void KTVideoPlayView::setCropMode(int type)
{
    // Any value outside 1-3 becomes 0; for example, 5 means no crop.
    eumCropType = (type >= 1 && type <= 3) ? type : 0;
    prepareCropShow();
}

void KTVideoPlayView::setCropRect(const QRectF& rect)
{
    // Stored as null when it has no size, and the tool follows the same value.
    rcCroped = PlayViewGeometry::hasCropSize(rect) ? rect : QRectF();
    if (XeeCropTool* crop = cropTool())
        crop->setCropRect(rcCroped);
}

void KTVideoPlayView::prepareCropShow()
{
    XeeCropTool* current = cropTool();
    // Type 0 ends the tool and tells the delegate of a null rectangle.
    if (eumCropType == 0) {
        if (current)
            current->setEumCropType(0);
        setTool(nullptr);
        tellCropDelegate(QRectF());
        return;
    }
    std::unique_ptr<XeeCropTool> made;
    XeeCropTool* t = current;
    if (!t) {
        made = XeeCropTool::toolForView(this);
        t = made.get();
    }
    t->setEumCropType(eumCropType);
    const QSizeF shown = origenImgSize();
    if (eumCropType == 3) {
        if (current)
            return; // the rectangle drawn so far stays
        const QRectF start = PlayViewGeometry::hasCropSize(rcCroped) ? rcCroped
                                                                     : PlayViewGeometry::fittedCropRect(3, shown);
        // The tool is installed before setCropRect so that cropTool() finds it there and it
        // receives the starting rectangle.
        setTool(std::move(made));
        setCropRect(start);
        return;
    }
    // Types 1 and 2 always refit, even with a tool already present, and the delegate hears of the
    // new rectangle.
    t->setCropRect(PlayViewGeometry::fittedCropRect(eumCropType, shown));
    if (made)
        setTool(std::move(made));
    tellCropDelegate(t->croppingRect());
}

void KTVideoPlayView::setCropModeNoFit(int type)
{
    eumCropType = (type >= 1 && type <= 3) ? type : 0;
    std::unique_ptr<XeeCropTool> made;
    XeeCropTool* t = cropTool();
    if (!t) {
        made = XeeCropTool::toolForView(this);
        t = made.get();
    }
    t->setEumCropType(eumCropType);
    // A stored crop without a size leaves the tool's own rectangle in place.
    if (PlayViewGeometry::hasCropSize(rcCroped))
        t->setCropRect(rcCroped);
    if (made)
        setTool(std::move(made));
}

void KTVideoPlayView::setTool(std::unique_ptr<XeeTool> tool)
{
    // Handing back the tool already held, or null when none is held, changes nothing; otherwise
    // the old tool is ended before the new one begins.
    if (tool && tool.get() == m_tool.get())
        return;
    if (!tool && !m_tool)
        return;
    std::unique_ptr<XeeTool> old = std::move(m_tool);
    m_tool = std::move(tool);
    if (old)
        old->end();
    if (m_tool)
        m_tool->begin();
    invalidate();
    invalidateTool();
}

void KTVideoPlayView::invalidateTool()
{
    // A zero delta lets the tool refresh its hover or drag state at the pointer without moving
    // anything.
    const QPointF p = viewPointFromWidget(pointerInWidget());
    if (m_tool) {
        if (clicking)
            m_tool->mouseDraggedToRelative(p, QPointF());
        else
            m_tool->mouseMovedToRelative(p, QPointF());
    }
    updateCursorForMousePosition(p);
}

void KTVideoPlayView::updateCursorForMousePosition(QPointF p)
{
    if (eumPlayerMode == 0)
        setCursor(Qt::ArrowCursor);
    // During a drag the view counts as entered even when the pointer is outside it, so the tool's
    // cursor stays; otherwise the arrow is set only on the way out.
    if (!clicking) {
        const bool was = inside;
        inside = p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() < height();
        if (!inside) {
            if (was)
                setCursor(Qt::ArrowCursor);
            return;
        }
    } else {
        inside = true;
    }
    if (!m_tool) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    // A tool that offers no cursor leaves the current one.
    if (const auto shape = m_tool->cursor())
        setCursor(*shape);
}

void KTVideoPlayView::tellCropDelegate(const QRectF& rect)
{
    if (m_cropDelegate)
        m_cropDelegate->playerViewDidChangeCropArea(rect);
}

void KTVideoPlayView::mousePressEvent(QMouseEvent* event)
{
    // Left presses go to the crop tool instead of the action delegate only while crop is handled;
    // every other press goes to the base class.
    if (!handlesCrop() || event->button() != Qt::LeftButton)
        return KTPlayerActionView::mousePressEvent(event);
    const QPointF p = viewPointFromWidget(event->position());
    m_lastMousePoint = p;
    clicking = true;
    if (m_tool)
        m_tool->mouseDownAt(p);
    updateCursorForMousePosition(p);
}

void KTVideoPlayView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!handlesCrop() || event->button() != Qt::LeftButton)
        return KTPlayerActionView::mouseDoubleClickEvent(event);
    const QPointF p = viewPointFromWidget(event->position());
    m_lastMousePoint = p;
    clicking = true;
    if (m_tool)
        m_tool->mouseDoubleClickedAt(p);
    updateCursorForMousePosition(p);
}

void KTVideoPlayView::mouseMoveEvent(QMouseEvent* event)
{
    if (!handlesCrop())
        return KTPlayerActionView::mouseMoveEvent(event);
    const QPointF p = viewPointFromWidget(event->position());
    // The delta is measured from the previous event. For example, moving from (100, 50) to (104,
    // 47) drags by (4, -3).
    const QPointF delta = p - m_lastMousePoint;
    m_lastMousePoint = p;
    if (clicking && (event->buttons() & Qt::LeftButton)) {
        XeeCropTool* crop = cropTool();
        // The crop tool keeps the type's aspect ratio while dragging, and the delegate hears of
        // every step.
        if (crop)
            crop->mouseDraggedToRelativeAspect(p, delta, eumCropType);
        else if (m_tool)
            m_tool->mouseDraggedToRelative(p, delta);
        updateCursorForMousePosition(p);
        tellCropDelegate(crop ? crop->croppingRect() : QRectF());
        return;
    }
    if (m_tool)
        m_tool->mouseMovedToRelative(p, delta);
    updateCursorForMousePosition(p);
}

void KTVideoPlayView::mouseReleaseEvent(QMouseEvent* event)
{
    // When crop handling has stopped during the drag, the release also goes on to the base class
    // and so to the action delegate.
    if (event->button() == Qt::LeftButton && clicking) {
        // Also when the crop type went away during the drag: the button is up.
        const QPointF p = viewPointFromWidget(event->position());
        clicking = false;
        if (m_tool)
            m_tool->mouseUpAt(p);
        updateCursorForMousePosition(p);
        invalidate();
        if (handlesCrop())
            return;
    }
    KTPlayerActionView::mouseReleaseEvent(event);
}

void KTVideoPlayView::mouseExitedAt(QEvent* event, QPointF location)
{
    // While cropping, an exit only resets the cursor and never reaches the action delegate.
    if (handlesCrop()) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    KTPlayerActionView::mouseExitedAt(event, location);
}

void KTVideoPlayView::releasePlayer()
{
    m_waterMark.clear();
    // The player lets go of the view: a drag under way ends with the rest.
    clicking = false;
    flushDisplay();
}

void KTVideoPlayView::flushDisplay()
{
    // Clearing this makes shownPictureTime report nothing until a new frame arrives.
    hasFrame = false;
    // A crop drag under way belongs to the pointer, not to the picture: when
    // the player under it stops (the edit sheet plays its item again from the
    // start), the tool and its rectangle stay, so the drag goes on and its
    // release lands.
    if (!clicking) {
        setCropRect(QRectF());
        setTool(nullptr);
    }
    update();
}
