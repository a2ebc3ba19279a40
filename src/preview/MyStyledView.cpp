/*
 * Paints a layered background either straight into the widget or through a pixmap cache made at
 * the widget's size and device pixel ratio. paintEvent skips views under an explicitly hidden
 * widget, then calls renderStyle directly or rebuilds the cache when it is null or sized
 * differently and draws it. renderStyle picks the active or inactive variant of colour, gradient
 * and image, then draws edge lines, edge columns, inner effects and the style block, each inset by
 * the lines and columns before it. The cache is the state that resizeEvent, setShouldRasterize and
 * paintEvent share.
 */
#include "MyStyledView.h"

#include "BezierPathAdditions.h"
#include "ImageAdditions.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace {

// Gradients along the edges and the default main gradient run downwards.
constexpr double kTopToBottom = -90.0;

// A lineWidth of 0 gives Qt's cosmetic one-pixel pen; FlatCap keeps the line from reaching past 0
// and width.
void strokeLine(QPainter& painter, double y, double width, double lineWidth, const QColor& color)
{
    painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(0.0, y), QPointF(width, y));
}

} // namespace

MyStyledView::MyStyledView(QWidget* parent)
    : QWidget(parent)
{
}

MyStyledView::~MyStyledView() = default;

void MyStyledView::setShouldRasterize(bool shouldRasterize)
{
    m_shouldRasterize = shouldRasterize;
    invalidateRasterization();
}

void MyStyledView::invalidateRasterization()
{
    // Assigning a null pixmap releases the cache; the next rasterized paint builds a new one.
    m_cacheImage = QPixmap();
    update();
}

bool MyStyledView::isHiddenOrHasHiddenAncestor() const
{
    // Only an explicit hide counts: a window not shown yet can still be
    // rendered into an image.
    for (const QWidget* w = this; w; w = w->parentWidget()) {
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return true;
        // The walk stops at the first window, so widgets above the top-level one are not
        // consulted.
        if (w->isWindow())
            break;
    }
    return false;
}

void MyStyledView::resizeEvent(QResizeEvent* event)
{
    // The cache belongs to the size it was made for: the same size keeps it.
    if (!m_cacheImage.isNull() && m_cacheImage.deviceIndependentSize().toSize() != size())
        invalidateRasterization();
    QWidget::resizeEvent(event);
}

bool MyStyledView::event(QEvent* event)
{
    // Qt hands these down from the window to its visible children.
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        && !m_shouldRasterize)
        update();
    return QWidget::event(event);
}

void MyStyledView::paintEvent(QPaintEvent* /*event*/)
{
    if (isHiddenOrHasHiddenAncestor())
        return;
    QPainter painter(this);
    if (!m_shouldRasterize) {
        renderStyle(painter);
        return;
    }
    // A cache made at 100x40 with ratio 2 is a 200x80 pixmap whose device-independent size is
    // 100x40, which matches size() and is reused.
    if (m_cacheImage.isNull() || m_cacheImage.deviceIndependentSize().toSize() != size()) {
        const qreal ratio = devicePixelRatioF();
        QPixmap cache(size() * ratio);
        // A zero-sized widget gives a null pixmap; nothing is painted then and the cache stays
        // null.
        if (cache.isNull())
            return;
        cache.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined, so without this fill the layers left unset would
        // show that content.
        cache.fill(Qt::transparent);
        QPainter cachePainter(&cache);
        renderStyle(cachePainter);
        // The cache painter is ended first so drawing into the pixmap is finished before it is
        // stored and shown.
        cachePainter.end();
        m_cacheImage = cache;
    }
    // The paint event's region clips this to the part that needs painting.
    painter.drawPixmap(QPointF(0, 0), m_cacheImage);
}

void MyStyledView::renderStyle(QPainter& painter)
{
    const QRectF bounds = rect();
    const double W = bounds.width();
    const double H = bounds.height();
    // Activity is read at render time, so a cached look keeps the variant that applied when it was
    // built.
    const bool active = isActiveWindow();

    // Each inactive variant falls back to the active one when unset; an invalid active colour then
    // skips the fill.
    const QColor& color =
        active || !m_inactiveBackgroundColor.isValid() ? m_backgroundColor : m_inactiveBackgroundColor;
    const QGradientStops& gradient = active || m_inactiveGradient.isEmpty() ? m_gradient : m_inactiveGradient;
    const QImage& image = active || m_inactiveBackgroundImage.isNull() ? m_backgroundImage : m_inactiveBackgroundImage;

    if (color.isValid())
        painter.fillRect(bounds, color);
    if (!gradient.isEmpty())
        ImageAdditions::drawGradientInRectAngle(painter, gradient, bounds,
                                                m_gradientAngle == 0.0 ? kTopToBottom : m_gradientAngle);
    if (!image.isNull()) {
        // Only when both caps equal kNotFound is the image stretched whole; one set cap is enough
        // for the capped drawing.
        if (m_leftCapWidth == ImageAdditions::kNotFound && m_topCapHeight == ImageAdditions::kNotFound)
            painter.drawImage(bounds, image);
        else
            ImageAdditions::drawInRectWithLeftCapWidthTopCapHeight(painter, image, bounds, m_leftCapWidth,
                                                                   m_topCapHeight);
    }

    // Insets of the area inside the edge lines and columns.
    double top = 0.0;
    double bottom = 0.0;
    double left = 0.0;
    double right = 0.0;
    painter.save();
    // Antialiased lines on half-pixel centres cover exactly one pixel row.
    painter.setRenderHint(QPainter::Antialiasing);
    // The top edge fills row 0 and the highlight row 1; with both set top becomes 2, so columns
    // and the inner area start below them.
    if (m_topEdgeColor.isValid()) {
        strokeLine(painter, 0.5, W, 0.0, m_topEdgeColor);
        top = 1.0;
    }
    if (m_topHighlightColor.isValid()) {
        top += 1.0;
        strokeLine(painter, 1.5, W, 0.0, m_topHighlightColor);
    }
    // With both bottom lines set and H=30, the highlight lands on row 28, the edge on row 29, and
    // bottom becomes 2.
    if (m_bottomHighlightColor.isValid()) {
        strokeLine(painter, H - 1.5, W, 1.0, m_bottomHighlightColor);
        bottom = 1.0;
    }
    if (m_bottomEdgeColor.isValid()) {
        bottom += 1.0;
        strokeLine(painter, H - 0.5, W, 1.0, m_bottomEdgeColor);
    }
    painter.restore();

    const double columnHeight = H - top - bottom;
    // The columns are one pixel wide at x 0 and W-1, span only between the top and bottom lines,
    // and always run top to bottom whatever gradientAngle is.
    if (!m_leftEdgeGradient.isEmpty()) {
        ImageAdditions::drawGradientInRectAngle(painter, m_leftEdgeGradient, QRectF(0.0, top, 1.0, columnHeight),
                                                kTopToBottom);
        left = 1.0;
    }
    if (!m_rightEdgeGradient.isEmpty()) {
        ImageAdditions::drawGradientInRectAngle(painter, m_rightEdgeGradient,
                                                QRectF(W - 1.0, top, 1.0, columnHeight), kTopToBottom);
        right = 1.0;
    }

    // Example: 200x30 with every edge and column set gives an inner area of (1, 2, 198, 26); the
    // glow is drawn over the shadow.
    const QRectF inner(left, top, W - left - right, H - top - bottom);
    if (m_innerShadow || m_innerGlow) {
        QPainterPath innerPath;
        innerPath.addRect(inner);
        if (m_innerShadow)
            BezierPathAdditions::fillWithInnerShadow(painter, innerPath, *m_innerShadow);
        if (m_innerGlow)
            BezierPathAdditions::fillWithInnerShadow(painter, innerPath, *m_innerGlow);
    }

    if (m_styleBlock) {
        // The previous painter is put back afterwards, so a renderStyle nested inside the style
        // block leaves the outer painter in place on return.
        QPainter* const previous = m_activePainter;
        m_activePainter = &painter;
        m_styleBlock(bounds);
        m_activePainter = previous;
    }
}
