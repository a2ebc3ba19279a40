/*
 * Keeps one picture and paints it centred at its device-independent size, shrinking it with its
 * proportions kept only when a side exceeds the widget; each change then reaches the delegate.
 */
#include "MyImageView.h"

#include "MyImageViewDelegate.h"

#include <QPainter>

MyImageView::MyImageView(QWidget* parent)
    : QWidget(parent)
{
}

void MyImageView::setImage(const QImage& image)
{
    m_image = image;
    update();
    if (m_delegate)
        m_delegate->MyImageViewImageDidChanged(this);
}

void MyImageView::paintEvent(QPaintEvent* /*event*/)
{
    if (m_image.isNull())
        return;
    const QSizeF own = m_image.deviceIndependentSize();
    QSizeF shown = own;
    // Example: a 400x200 picture in a 200x200 view shows at 200x100, placed 50 from the top.
    if (own.width() > width() || own.height() > height())
        shown = own.scaled(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - shown.width()) / 2.0, (height() - shown.height()) / 2.0), shown);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}
