/*
 * Fills its whole area with opaque light grey at each paint and draws nothing else.
 */
#include "EditWndBkgView.h"

#include <QPainter>

EditWndBkgView::EditWndBkgView(QWidget* parent)
    : QWidget(parent)
{
}

void EditWndBkgView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1.0f));
}
