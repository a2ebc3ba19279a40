/*
 * Runs draw() with its own painter, which is ended before ProgressSliderView's paint begins.
 */
#include "TrimSliderView.h"

#include <QPainter>

TrimSliderView::TrimSliderView(QWidget* parent)
    : ProgressSliderView(parent)
{
}

void TrimSliderView::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        draw(painter);
    }
    ProgressSliderView::paintEvent(event);
}
