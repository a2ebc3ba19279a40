/*
 * Adds a kept band with two handles to the base slider. Each paint draws the handles and records
 * their rectangles, and the mouse handlers test presses against those records to drag the band's
 * edges, telling the delegate when a drag begins, moves and ends. The base's knob drag still runs
 * from the same press.
 */
#include "SplitSliderView.h"

#include "SliderViewDelegate.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

SplitSliderView::SplitSliderView(QWidget* parent)
    : BaseSliderView(parent)
{
    itemSelection.setDLength(dLength());
}

SliderSelectionItem* SplitSliderView::selectionItem()
{
    return &itemSelection;
}

bool SplitSliderView::canBeSplited() const
{
    return SliderGeometry::canBeSplited(itemSelection, dCurValue());
}

void SplitSliderView::splitAtPoint(double /*value*/)
{
    setDLength(itemSelection.dLength());
    itemSelection.setDStart(0.0);
    update();
}

void SplitSliderView::splitAtCurPoint()
{
    const double start = itemSelection.dStart();
    const double length = itemSelection.dLength();
    const double value = dCurValue();
    // A zero-length band, or a value on or outside the band's edges, leaves everything unchanged.
    // With start 10, length 20 and value 25, the range and the band become 15 long and the value
    // becomes 0.
    if (length == 0.0 || !(start < value && value < start + length))
        return;
    setDLength(value - start);
    itemSelection.setDLength(value - start);
    storeDCurValue(0.0);
}

void SplitSliderView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    draw(painter);
    draw2Clips(painter);
}

void SplitSliderView::draw2Clips(QPainter& painter)
{
    const QImage left = interfaceImage("SplitSlider_TrimLeftImg");
    const QImage right = interfaceImage("SplitSlider_TrimRightImg");
    // Both handles take the left image's size.
    const QSizeF size = sizeOf(left);
    const SliderGeometry g = geometry();
    // The handle rectangles are stored for hit testing by later presses, so a press before the
    // first paint hits neither of them.
    m_rcClipLeft = g.leftHandleRect(itemSelection.dStart(), size);
    m_rcClipRight = g.rightHandleRect(itemSelection.dStart() + itemSelection.dLength(), size);
    drawImageInRect(painter, left, m_rcClipLeft);
    drawImageInRect(painter, right, m_rcClipRight);
}

void SplitSliderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return BaseSliderView::mousePressEvent(event);
    const QPointF p = pointOf(event);
    // A press on the lowest points of a handle lies in the grown track too:
    // it starts a knob drag as well as the handle drag.
    mouseDownAt(p);
    bDraggingLeftClip = false;
    bDraggingRightClip = false;
    if (SliderGeometry::pointInRect(p, m_rcClipLeft)) {
        bDraggingLeftClip = true;
        // The offset keeps the grab point's distance to the handle's inner edge, so the band's
        // edge does not jump to the pointer. For the left handle, the inner edge is its right
        // side.
        dDragXoffset = std::abs(m_rcClipLeft.x() + m_rcClipLeft.width() - p.x());
        SliderGeometry::applyLeftEdge(itemSelection, curProgressWithXValue(p.x() + dDragXoffset));
        if (delegate())
            delegate()->splitSliderViewBeginDragClip(this, true);
    } else if (SliderGeometry::pointInRect(p, m_rcClipRight)) {
        bDraggingRightClip = true;
        dDragXoffset = std::abs(p.x() - m_rcClipRight.x());
        // For the right handle, the inner edge is its left side, so the offset is subtracted.
        SliderGeometry::applyRightEdge(itemSelection, curProgressWithXValue(p.x() - dDragXoffset));
        if (delegate())
            delegate()->splitSliderViewBeginDragClip(this, false);
    }
    update();
}

void SplitSliderView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return BaseSliderView::mouseMoveEvent(event);
    const QPointF p = pointOf(event);
    // A handle drag takes the moves; the knob follows only when no handle was grabbed and the base
    // reports a knob drag.
    if (bDraggingLeftClip) {
        SliderGeometry::applyLeftEdge(itemSelection, curProgressWithXValue(p.x() + dDragXoffset));
        if (delegate())
            delegate()->splitSliderViewDragClipTo(this, true);
    } else if (bDraggingRightClip) {
        SliderGeometry::applyRightEdge(itemSelection, curProgressWithXValue(p.x() - dDragXoffset));
        if (delegate())
            delegate()->splitSliderViewDragClipTo(this, false);
    } else if (isDraggingKnob()) {
        mouseDraggedTo(p);
    }
    update();
}

void SplitSliderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return BaseSliderView::mouseReleaseEvent(event);
    // mouseUpAt runs first, so a knob drag started by the same press ends before the handle's end
    // is reported.
    mouseUpAt(pointOf(event));
    if (bDraggingLeftClip) {
        if (delegate())
            delegate()->splitSliderViewEndDragClip(this, true);
    } else if (bDraggingRightClip) {
        if (delegate())
            delegate()->splitSliderViewEndDragClip(this, false);
    }
    bDraggingLeftClip = false;
    bDraggingRightClip = false;
}
