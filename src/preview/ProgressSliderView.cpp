#include "ProgressSliderView.h"

#include <QMouseEvent>

ProgressSliderView::ProgressSliderView(QWidget* parent)
    : BaseSliderView(parent)
{
    itemSelection.setDStart(0.0);
    itemSelection.setDLength(0.0);
}

void ProgressSliderView::setDCurValue(double value)
{
    itemSelection.setDLength(value);
    BaseSliderView::setDCurValue(value);
}

void ProgressSliderView::splitAtPoint(double /*value*/)
{
    setDLength(itemSelection.dLength());
    itemSelection.setDStart(0.0);
    update();
}

void ProgressSliderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return BaseSliderView::mousePressEvent(event);
    mouseDownAt(pointOf(event));
    itemSelection.setDLength(dCurValue());
    update();
    m_bTrackingMouse = true;
}

// The moves and the release of a press are passed on to the parent as well
// once handled here, the way the press's tracking hands them up.
void ProgressSliderView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bTrackingMouse && (event->buttons() & Qt::LeftButton)) {
        mouseDraggedTo(pointOf(event));
        itemSelection.setDLength(dCurValue());
        update();
    }
    BaseSliderView::mouseMoveEvent(event);
}

void ProgressSliderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bTrackingMouse && event->button() == Qt::LeftButton) {
        m_bTrackingMouse = false;
        mouseUpAt(pointOf(event));
    }
    BaseSliderView::mouseReleaseEvent(event);
}
