/*
 * Fills the whole widget with the interface image PlayCtlBkg, scaled to the widget's rectangle
 * with smooth filtering; if that image is missing, nothing is painted.
 */
#include "ColorBkgView.h"

#include "MVImageButton.h"

#include <QPainter>

ColorBkgView::ColorBkgView(QWidget* parent)
    : QWidget(parent)
    , m_picture(MVImageButton::namedImage(QStringLiteral("PlayCtlBkg")))
{
}

void ColorBkgView::paintEvent(QPaintEvent* /*event*/)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(QRectF(rect()), m_picture, QRectF(m_picture.rect()));
}
