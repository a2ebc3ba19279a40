/*
 * Edits a crop rectangle held in integer image pixels. findAreaForPosition maps a view point to a
 * hit area using bands o points outside and i points inside each edge. mouseDownAt picks the drag
 * mode, a fixed anchor (start_x, start_y) and a pointer offset from that area.
 * mouseDraggedToRelativeAspect then rebuilds the rectangle from the anchor and the converted
 * pointer, clipping it to the image or, under a fixed ratio, refusing the step. mouseUpAt ends the
 * drag, and draw dims the space outside a frame and brackets each corner. The host supplies both
 * transforms, the image size and invalidate().
 */
#include "XeeCropTool.h"

#include "XeeToolHost.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Saturates to the int range, so a span such as |start - n| + 1 computed in 64 bits cannot wrap.
int clampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Applies AffineTruncToInt to each coordinate, giving the image pixel under a mapped point.
QPoint truncated(QPointF p)
{
    return QPoint(AffineTruncToInt(p.x()), AffineTruncToInt(p.y()));
}

// Overlay colours: half-transparent black for the dimmed outside, white and greys for frame and
// handles, blue and translucent red for the active handle.
const QColor kDim = QColor::fromRgbF(0, 0, 0, 0.5f);
const QColor kFrameWhite = QColor::fromRgbF(1, 1, 1);
const QColor kOutlineGrey = QColor::fromRgbF(0.67f, 0.67f, 0.67f);
const QColor kDotGrey = QColor::fromRgbF(0.9f, 0.9f, 0.9f);
const QColor kActiveBlue = QColor::fromRgbF(0, 0, 1);
const QColor kActiveRed = QColor::fromRgbF(1, 0, 0, 0.5f);

// The primitives of the overlay, in view coordinates: each fills whole
// points and draws nothing when it would be empty.
struct Brush {
    QPainter& painter;
    // Edges are given as left, bottom, right, top, with bottom the smaller y; the painter's
    // current translation and rotation apply, which is how drawHandle reuses these in a turned
    // frame.
    void fill(float left, float bottom, float right, float top, const QColor& color) const
    {
        if (left < right && bottom < top)
            painter.fillRect(QRectF(left, bottom, right - left, top - bottom), color);
    }
    // Each line is one point thick toward larger coordinates: hline(5, 0, 3) fills x 0 to 3, y 5
    // to 6.
    void hline(float y, float xa, float xb, const QColor& color) const { fill(xa, y, xb, y + 1, color); }
    void vline(float x, float ya, float yb, const QColor& color) const { fill(x, ya, x + 1, yb, color); }
    void dot(float x, float y, const QColor& color) const { fill(x, y, x + 1, y + 1, color); }
};

} // namespace

XeeCropTool::XeeCropTool(XeeToolHost* view)
    : XeeTool(view)
{
}

// Maps the pixel rectangle through imageToView; x0, y0 are the mapped origin and x1, y1 that
// origin plus the mapped size.
XeeCropTool::Edges XeeCropTool::viewEdges() const
{
    const QRectF r = AffineMatrixApplyToRect(m_view->imageToViewTransformMatrix(),
                                             QRectF(crop_x, crop_y, crop_width, crop_height));
    const float x0 = float(r.x()), y0 = float(r.y());
    return {x0, y0, x0 + float(r.width()), y0 + float(r.height())};
}

// Type 1 makes height 0.75 × width and type 2 makes it 0.5625 × width; any other type leaves the
// drag free.
float XeeCropTool::fixedRatio() const
{
    switch (m_eumCropType) {
    case 1:
        return 0.75f;
    case 2:
        return 0.5625f;
    default:
        return 0.0f;
    }
}

// Tests the inner box first, then the outer box, then corners before edges, so a point in two
// bands resolves to the corner. Example with o = i = 8, x0 = 100 and x1 = 200: px = 95 is in the
// left band (92 ≤ 95 < 108), while px = 150 is in neither side band.
int XeeCropTool::findAreaForPosition(QPointF pos) const
{
    if (!hasCropRect())
        return AreaOutside;
    const auto [x0, y0, x1, y1] = viewEdges();
    const float px = float(pos.x()), py = float(pos.y());
    const bool left = x0 - o <= px && px < x0 + i;
    const bool right = x1 - i <= px && px < x1 + o;
    const bool bottom = y0 - o <= py && py < y0 + i;
    const bool top = y1 - i <= py && py < y1 + o;

    // Empty when the rectangle is 2·i points or less across; both side bands can then hold at
    // once.
    if (x0 + i <= px && px < x1 - i && y0 + i <= py && py < y1 - i)
        return AreaInside;
    if (!(x0 - o <= px && px < x1 + o && y0 - o <= py && py < y1 + o))
        return AreaOutside;
    // Where both side bands hold, right wins over left for corners; among plain edges, bottom wins
    // over top and left over right.
    if (top && right)
        return AreaTopRight;
    if (top && left)
        return AreaTopLeft;
    if (bottom && right)
        return AreaBottomRight;
    if (bottom && left)
        return AreaBottomLeft;
    if (bottom)
        return AreaBottom;
    if (top)
        return AreaTop;
    if (left)
        return AreaLeft;
    if (right)
        return AreaRight;
    return AreaOutside;
}

// Converts the press to an image pixel, then sets up the drag for the hit area. The anchor is the
// pixel column or row opposite the grabbed side. The offset is the view distance from the pointer
// to the grabbed edge, so the edge does not jump to the pointer.
void XeeCropTool::mouseDownAt(QPointF p)
{
    XeeTool::mouseDownAt(p);
    area = findAreaForPosition(p);
    const QPoint q = truncated(AffineMatrixApplyToPoint(AffineMatrixInvert(m_view->imageToViewTransformMatrix()), p));
    const int px = q.x(), py = q.y();
    const auto [x0, y0, x1, y1] = viewEdges();
    const float vx = float(p.x()), vy = float(p.y());

    switch (area) {
    case AreaOutside: {
        // A press beside the picture starts at the nearest pixel inside it.
        const QSizeF size = m_view->origenImgSize();
        const int w = AffineTruncToInt(size.width()), h = AffineTruncToInt(size.height());
        const int nx = std::max(0, std::min(px, w - 1));
        const int ny = std::max(0, std::min(py, h - 1));
        crop_x = start_x = nx;
        crop_y = start_y = ny;
        crop_width = crop_height = 1;
        offs_x = offs_y = 0;
        // With zero offsets the new rectangle is then dragged like a corner anchored at the
        // pressed pixel.
        mode = ModeCorner;
        m_view->invalidate();
        break;
    }
    case AreaInside:
        // The offset is in image pixels from the pointer's pixel to the rectangle origin, and it
        // is kept for the whole move.
        offs_x = float(crop_x - px);
        offs_y = float(crop_y - py);
        mode = ModeMove;
        break;
    case AreaBottomLeft:
        // The opposite corner pixel (last column, last row) stays fixed.
        start_x = crop_x + crop_width - 1;
        start_y = crop_y + crop_height - 1;
        offs_x = x0 - vx;
        offs_y = y0 - vy;
        mode = ModeCorner;
        break;
    case AreaBottomRight:
        start_x = crop_x;
        start_y = crop_y + crop_height - 1;
        // Aiming at x1 - 1 rather than x1 keeps the converted pointer in the last column instead
        // of one past it when a pixel spans at least one point.
        offs_x = (x1 - 1) - vx;
        offs_y = y0 - vy;
        mode = ModeCorner;
        break;
    case AreaTopLeft:
        start_x = crop_x + crop_width - 1;
        start_y = crop_y;
        offs_x = x0 - vx;
        offs_y = (y1 - 1) - vy;
        mode = ModeCorner;
        break;
    case AreaTopRight:
        start_x = crop_x;
        start_y = crop_y;
        offs_x = (x1 - 1) - vx;
        offs_y = (y1 - 1) - vy;
        mode = ModeCorner;
        break;
    case AreaBottom:
        start_y = crop_y + crop_height - 1;
        offs_y = y0 - vy;
        mode = ModeVertical;
        break;
    case AreaTop:
        start_y = crop_y;
        offs_y = (y1 - 1) - vy;
        mode = ModeVertical;
        break;
    case AreaLeft:
        start_x = crop_x + crop_width - 1;
        offs_x = x0 - vx;
        mode = ModeHorizontal;
        break;
    case AreaRight:
        start_x = crop_x;
        offs_x = (x1 - 1) - vx;
        mode = ModeHorizontal;
        break;
    }
}

// Maps pointer plus offset into image pixels and spans the rectangle from the anchor to that pixel
// inclusive, then clips it to the w×h image. Example: anchor (10, 10), pointer pixel (4, 20), free
// ratio gives x 4, width 7, y 10, height 11 and area TopLeft.
void XeeCropTool::dragCorner(QPointF p, float ratio, int w, int h)
{
    const QPoint n = truncated(AffineMatrixApplyToPoint(m_view->viewToImageTransformMatrix(),
                                                        QPointF(p.x() + offs_x, p.y() + offs_y)));
    const int nx = n.x(), ny = n.y();
    const int oldX = crop_x, oldY = crop_y, oldW = crop_width, oldH = crop_height;

    crop_x = std::min(start_x, nx);
    crop_y = std::min(start_y, ny);
    crop_width = clampToInt(std::llabs(qint64(start_x) - nx) + 1);
    // Example: ratio 0.75 and width 7 give height trunc(5.25) = 5; width 1 would give 0, which is
    // raised to 1.
    if (ratio != 0)
        crop_height = std::max(1, AffineTruncToInt(double(crop_width) * ratio)); // never 0 high
    else
        crop_height = clampToInt(std::llabs(qint64(start_y) - ny) + 1);

    // The area follows the pointer's side of the anchor, so the highlight and the hanging rule
    // below track a drag that crosses over.
    if (nx < start_x)
        area = ny < start_y ? AreaBottomLeft : AreaTopLeft;
    else
        area = ny < start_y ? AreaBottomRight : AreaTopRight;

    // Below the anchor a fixed-ratio rectangle hangs from the anchor row.
    if (ratio != 0 && (area == AreaBottomLeft || area == AreaBottomRight))
        crop_y = clampToInt(qint64(start_y) + 1 - crop_height);

    const bool outLeft = crop_x < 0;
    const bool outBottom = crop_y < 0;
    // The sums are taken in 64 bits so that a large origin plus width cannot overflow.
    const bool outRight = qint64(crop_x) + crop_width > w;
    const bool outTop = qint64(crop_y) + crop_height > h;
    if (ratio != 0) {
        // A fixed ratio cannot be clipped: the step is refused.
        if (outLeft || outBottom || outRight || outTop) {
            crop_x = oldX;
            crop_y = oldY;
            crop_width = oldW;
            crop_height = oldH;
        }
        return;
    }
    // Clipping shrinks from the side that is out: x -3 with width 10 becomes x 0 with width 7.
    if (crop_x < 0) {
        crop_width += crop_x;
        crop_x = 0;
    }
    if (crop_y < 0) {
        crop_height += crop_y;
        crop_y = 0;
    }
    // Example: x 630 with width 20 on a 640-wide image becomes width 10.
    if (qint64(crop_x) + crop_width > w)
        crop_width = w - crop_x;
    if (qint64(crop_y) + crop_height > h)
        crop_height = h - crop_y;
}

// Does nothing unless a press set a mode. Otherwise it reads the image size and viewToImage once,
// updates the rectangle for the mode, and invalidates the view.
void XeeCropTool::mouseDraggedToRelativeAspect(QPointF p, QPointF /*delta*/, int /*cropType*/)
{
    if (mode == ModeNone)
        return;
    const QSizeF size = m_view->origenImgSize();
    const int w = AffineTruncToInt(size.width()), h = AffineTruncToInt(size.height());
    const AffineMatrix2x3 m = m_view->viewToImageTransformMatrix();

    switch (mode) {
    case ModeCorner:
        dragCorner(p, fixedRatio(), w, h);
        break;
    // Only the vertical side moves: the rows run from the anchor to the pointer row inclusive,
    // clipped to 0..h, and x and width are left as they are.
    case ModeVertical: {
        const int ny = AffineTruncToInt(AffineMatrixApplyToPoint(m, QPointF(p.x(), p.y() + offs_y)).y());
        crop_y = std::min(start_y, ny);
        crop_height = clampToInt(std::llabs(qint64(start_y) - ny) + 1);
        if (crop_y < 0) {
            crop_height += crop_y;
            crop_y = 0;
        }
        if (qint64(crop_y) + crop_height > h)
            crop_height = h - crop_y;
        break;
    }
    case ModeHorizontal: {
        const int nx = AffineTruncToInt(AffineMatrixApplyToPoint(m, QPointF(p.x() + offs_x, p.y())).x());
        crop_x = std::min(start_x, nx);
        crop_width = clampToInt(std::llabs(qint64(start_x) - nx) + 1);
        if (crop_x < 0) {
            crop_width += crop_x;
            crop_x = 0;
        }
        if (qint64(crop_x) + crop_width > w)
            crop_width = w - crop_x;
        break;
    }
    // The origin is the pointer's image position plus the press offset, pushed back inside: a
    // 100-wide rectangle moved to x 600 on a 640-wide image stops at x 540.
    case ModeMove: {
        const QPointF q = AffineMatrixApplyToPoint(m, p);
        crop_x = AffineTruncToInt(double(offs_x) + q.x());
        crop_y = AffineTruncToInt(double(offs_y) + q.y());
        if (crop_x < 0)
            crop_x = 0;
        if (crop_y < 0)
            crop_y = 0;
        if (qint64(crop_x) + crop_width > w)
            crop_x = w - crop_width;
        if (qint64(crop_y) + crop_height > h)
            crop_y = h - crop_height;
        break;
    }
    }
    m_view->invalidate();
}

// Recomputes the hover area at the release point, since a corner drag may have changed the area.
void XeeCropTool::mouseUpAt(QPointF p)
{
    XeeTool::mouseUpAt(p);
    mode = ModeNone;
    area = findAreaForPosition(p);
    m_view->invalidate();
}

// Repaints only when the hover area changes, so the handle highlight follows the pointer without a
// redraw on every move.
void XeeCropTool::mouseMovedToRelative(QPointF p, QPointF /*delta*/)
{
    const int now = findAreaForPosition(p);
    if (now != area) {
        area = now;
        m_view->invalidate();
    }
}

void XeeCropTool::mouseDoubleClickedAt(QPointF /*p*/) {}

// Corners fall to the arrow, since only edges, inside and outside have their own shapes.
std::optional<Qt::CursorShape> XeeCropTool::cursor() const
{
    if (clicking)
        return std::nullopt;
    if (!hasCropRect())
        return Qt::CrossCursor;
    switch (area) {
    case AreaOutside:
        return Qt::CrossCursor;
    case AreaInside:
        return Qt::OpenHandCursor;
    case AreaBottom:
    case AreaTop:
        return Qt::SizeVerCursor;
    case AreaLeft:
    case AreaRight:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// A width of 0.9 truncates to 0, so all four values are reset and there is no rectangle.
void XeeCropTool::setCropRect(const QRectF& rect)
{
    crop_x = AffineTruncToInt(rect.x());
    crop_y = AffineTruncToInt(rect.y());
    crop_width = AffineTruncToInt(rect.width());
    crop_height = AffineTruncToInt(rect.height());
    if (!hasCropRect())
        crop_x = crop_y = crop_width = crop_height = 0;
}

QRectF XeeCropTool::croppingRect() const
{
    return QRectF(crop_x, crop_y, crop_width, crop_height);
}

// Antialiasing is off so that the point-sized fills meet edge to edge without blended seams; save
// and restore leave the caller's painter state intact.
void XeeCropTool::draw(QPainter& painter)
{
    if (!hasCropRect())
        return;
    const auto [x0, y0, x1, y1] = viewEdges();
    const QSizeF bounds = m_view->boundsSize();
    const float bw = float(bounds.width()), bh = float(bounds.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const Brush b{painter};

    // Everything outside is dimmed but a clear frame two points wide and the
    // corner squares where the handles go.
    b.fill(0, 0, x0 - o, bh, kDim);
    b.fill(x1 + o, 0, bw, bh, kDim);
    b.fill(x0 - o, 0, x1 + o, y0 - o, kDim);
    b.fill(x0 - o, y1 + o, x1 + o, bh, kDim);
    // Example with o = i = 8, x0 = 100 and x1 = 200: the band below runs from x 108 to 192 and
    // from y0 - 8 to y0 - 2.
    if (x1 - i > x0 + i) {
        b.fill(x0 + i, y0 - o, x1 - i, y0 - 2, kDim);
        b.fill(x0 + i, y1 + 2, x1 - i, y1 + o, kDim);
    }
    if (y1 - i > y0 + i) {
        b.fill(x0 - o, y0 + i, x0 - 2, y1 - i, kDim);
        b.fill(x1 + 2, y0 + i, x1 + o, y1 - i, kDim);
    }

    // A white one-point frame lies just outside the rectangle (x0 - 1 and x1, y0 - 1 and y1), with
    // a grey frame one point further out.
    b.hline(y0 - 1, x0 - 1, x1 + 1, kFrameWhite);
    b.hline(y1, x0 - 1, x1 + 1, kFrameWhite);
    b.vline(x0 - 1, y0, y1, kFrameWhite);
    b.vline(x1, y0, y1, kFrameWhite);

    b.hline(y0 - 2, x0 - 2, x1 + 2, kOutlineGrey);
    b.hline(y1 + 1, x0 - 2, x1 + 2, kOutlineGrey);
    b.vline(x0 - 2, y0 - 1, y1 + 1, kOutlineGrey);
    b.vline(x1 + 1, y0 - 1, y1 + 1, kOutlineGrey);

    // One bracket shape serves all four corners, turned a quarter more for each.
    drawHandle(painter, x0, y0, 0, AreaBottomLeft);
    drawHandle(painter, x1, y0, 90, AreaBottomRight);
    drawHandle(painter, x1, y1, 180, AreaTopRight);
    drawHandle(painter, x0, y1, 270, AreaTopLeft);
    painter.restore();
}

// An L-shaped bracket in the corner's own frame: the corner at the origin,
// the bracket toward negative x and y, turned counter-clockwise by `turn`.
void XeeCropTool::drawHandle(QPainter& painter, float x, float y, int turn, int handleArea) const
{
    painter.save();
    painter.translate(x, y);
    painter.rotate(turn); // y points up here, so a positive turn is counter-clockwise
    const Brush b{painter};
    // The handle is highlighted when the hover or drag area is this corner.
    const bool active = area == handleArea;

    // The grey outline makes two arms: one spans x from -o to -1, and the other spans y from -o to
    // -1, each running out to i.
    b.vline(-o, -o, i, kOutlineGrey);
    b.hline(i - 1, 1 - o, -2, kOutlineGrey);
    b.hline(-o, 1 - o, i, kOutlineGrey);
    b.vline(i - 1, 1 - o, -2, kOutlineGrey);

    for (const QPointF d : {QPointF(-o, -o), QPointF(-o, i - 1), QPointF(i - 1, -o), QPointF(-2, i - 1),
                            QPointF(-2, -2), QPointF(i - 1, -2)})
        b.dot(float(d.x()), float(d.y()), kDotGrey);

    // The inner line runs one point inside the outline and is blue on the active handle, white
    // otherwise.
    const QColor inner = active ? kActiveBlue : kFrameWhite;
    b.vline(1 - o, 1 - o, i - 1, inner);
    b.vline(-3, -3, i - 1, inner);
    b.hline(i - 2, 2 - o, -3, inner);
    b.hline(1 - o, 2 - o, i - 1, inner);
    b.hline(-3, -2, i - 1, inner);
    b.vline(i - 2, 2 - o, -3, inner);

    if (active) {
        // Translucent red fills the inside of both arms.
        b.fill(2 - o, 2 - o, -3, i - 2, kActiveRed);
        b.fill(-3, 2 - o, i - 2, -3, kActiveRed);
    }
    painter.restore();
}
