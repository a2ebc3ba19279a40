/*
 * Draws the stored time, formatted by GlobalFun::getTimeStringBySecond, at the top left inside a
 * one-pixel rectangle in the palette's text colour; setting the time schedules a repaint, and
 * setEditable ignores its argument.
 */
#include "TimeEditView.h"

#include "GlobalFun.h"

#include <QPainter>

TimeEditView::TimeEditView(QWidget* parent)
    : QWidget(parent)
{
}

void TimeEditView::setDCurTime(double seconds)
{
    m_dCurTime = seconds;
    update();
}

void TimeEditView::setEditable(bool /*editable*/)
{
}

void TimeEditView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QColor ink = palette().color(QPalette::WindowText);
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     GlobalFun::getTimeStringBySecond(m_dCurTime));
    // A one-pixel line on the outermost pixels of the bounds.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
