/*
 * Draws one product picture, scaled to fit the widget and centred, over a black fill.
 */
#include "MVProductSlideView.h"

#include <QPainter>

MVProductSlideView::MVProductSlideView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("productSlide"));
    // The paint event covers every pixel with black itself, so Qt skips erasing the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MVProductSlideView::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void MVProductSlideView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_image.isNull())
        return;
    // For example, a 1200×600 picture in a 600×375 slide scales to 600×300 and is drawn at (0,
    // 37): the 75 spare rows are split by integer division.
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}
