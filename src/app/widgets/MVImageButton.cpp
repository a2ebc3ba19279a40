/*
 * A button that paints a resource image centred in its rect, the alternate image while held down,
 * and takes its size hint from the main image.
 */
#include "MVImageButton.h"

#include <QPainter>

MVImageButton::MVImageButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QImage MVImageButton::namedImage(const QString& name)
{
    // An empty name gives a null image with no resource lookup, so a button without an alternate
    // keeps drawing its own image while pressed.
    if (name.isEmpty())
        return QImage();
    return QImage(QStringLiteral(":/core/images/%1.png").arg(name));
}

void MVImageButton::setImages(const QString& imageName, const QString& alternateImageName)
{
    // Unchanged names skip the reload and the relayout.
    if (imageName == m_imageName && alternateImageName == m_alternateName)
        return;
    m_imageName = imageName;
    m_alternateName = alternateImageName;
    m_image = namedImage(imageName);
    m_alternate = namedImage(alternateImageName);
    updateGeometry();
    update();
}

QSize MVImageButton::sizeHint() const
{
    // With no image the hint falls back to 24 by 24.
    return m_image.isNull() ? QSize(24, 24) : m_image.size();
}

void MVImageButton::paintEvent(QPaintEvent* /*event*/)
{
    const QImage& image = isDown() && !m_alternate.isNull() ? m_alternate : m_image;
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!isEnabled())
        painter.setOpacity(0.35);
    QRectF target(QPointF(0, 0), image.size());
    target.moveCenter(QRectF(rect()).center());
    painter.drawImage(target, image);
}
