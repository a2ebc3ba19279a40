/*
 * Loads the bar's picture once from the Qt resource at construction and stretches it over the
 * whole widget on every paint, drawing nothing when loading failed.
 */
#include "PlayBarBkgView.h"

#include <QPainter>

PlayBarBkgView::PlayBarBkgView(QWidget* parent)
    : QWidget(parent)
    , m_picture(subBtnPic())
{
}

QImage PlayBarBkgView::subBtnPic()
{
    return QImage(QStringLiteral(":/core/images/SubBtnPic.png"));
}

void PlayBarBkgView::paintEvent(QPaintEvent* /*event*/)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), m_picture);
}
