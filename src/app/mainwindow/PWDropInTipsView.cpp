/*
 * Draws the tip shown over an empty media list: the background in the highlight state's colour, a
 * dashed rounded box, a filled downward arrow inside it and an optional prompt with a white
 * shadow. The static helpers work out every position with the origin at the bottom left. Box and
 * arrow are drawn through a painter turned upside down, while the prompt and the button take
 * rectangles converted by flipped(), so their glyphs are not mirrored. boundsChanged places the
 * button at construction and on each resize. Setters only store values, so changes appear on the
 * next paint.
 */
#include "PWDropInTipsView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

// Takes 0 to 255 components and returns an opaque colour.
QColor deviceRgb(int r, int g, int b)
{
    return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

QFont promptFont(const QFont& base)
{
    QFont font = base;
    // The prompt is always 18 pixels high, whatever the widget's font size; family and style come
    // from the base font.
    font.setPixelSize(18);
    return font;
}

// A rectangle in bottom-left-origin coordinates of a view of height h, in
// Qt's top-left-origin coordinates.
QRectF flipped(const QRectF& rect, double h)
{
    // Example: a rectangle at y 10, height 20, in a view 100 high has its top at 100 - 10 - 20 =
    // 70.
    return QRectF(rect.x(), h - rect.y() - rect.height(), rect.width(), rect.height());
}

} // namespace

PWDropInTipsView::PWDropInTipsView(QWidget* parent)
    : QWidget(parent)
    , m_btnFunction(new QPushButton(this))
{
    // Fills the colours before the first paint; the member initialisers leave them invalid.
    setDefaultValue();
    m_btnFunction->setObjectName(QStringLiteral("btnFunction"));
    m_btnFunction->setGeometry(0, 0, 140, 38);
    m_btnFunction->hide();
    boundsChanged();
}

void PWDropInTipsView::setDefaultValue()
{
    m_strPromot.clear();
    m_clrNorBg = deviceRgb(236, 237, 235);
    m_clrHlBg = deviceRgb(117, 187, 231);
    m_fArrowRectWidth = 100;
    m_fArrowWidth = 50;
    m_clrNorArrowFill = deviceRgb(162, 164, 166);
    m_clrHlArrowFill = deviceRgb(247, 249, 251);
    m_bHighlighted = false;
}

QPointF PWDropInTipsView::buttonOrigin(const QSizeF& size, const QSizeF& buttonSize)
{
    // Example: a 400 by 300 tip and a 140 by 38 button give x 130 and a bottom edge at 150 - 128 =
    // 22.
    return {(size.width() - buttonSize.width()) * 0.5, size.height() * 0.5 - 128};
}

void PWDropInTipsView::boundsChanged()
{
    const QSizeF button = m_btnFunction->size();
    const QPointF origin = buttonOrigin(size(), button);
    // Continuing the example, the flip puts the button's top at 300 - 22 - 38 = 240, so its bottom
    // sits at 278, 128 below the middle.
    m_btnFunction->move(flipped(QRectF(origin, button), height()).topLeft().toPoint());
}

void PWDropInTipsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    boundsChanged();
}

PWDropInTipsView::Geometry PWDropInTipsView::geometryForSize(const QSizeF& size, double boxSide, double arrowWidth)
{
    const double r = boxSide;
    const double bx = (size.width() - r) / 2;
    const double by = (size.height() - r) / 2;
    // m is the inset from the box's edge to the arrow's sides. With a side of 100 and an arrow 50
    // wide, m is 25.
    const double m = (r - arrowWidth) / 2;
    const double cx = bx + r / 2;
    const double cy = by + r / 2;
    Geometry g;
    g.box = QRectF(bx, by, r, r);
    // In a 400 by 300 tip the points are (175,150), (200,125), (225,150), (209,150), (209,175),
    // (191,175) and (191,150). The tip at y 125 lies below the head's base, so the arrow points
    // down.
    g.arrow << QPointF(bx + m, cy) << QPointF(cx, by + m) << QPointF(bx + r - m, cy) << QPointF(cx + 9, cy)
            << QPointF(cx + 9, by + r - m) << QPointF(cx - 9, by + r - m) << QPointF(cx - 9, cy);
    return g;
}

QRectF PWDropInTipsView::promptRect(const QSizeF& size, const QRectF& box, const QSizeF& textSize)
{
    return {(size.width() - textSize.width()) / 2, box.y() - textSize.height() - 20, size.width(),
            textSize.height()};
}

void PWDropInTipsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    painter.fillRect(rect(), backgroundColor());
    const QColor arrow = arrowColor();
    const Geometry g = geometryForSize(size(), m_fArrowRectWidth, m_fArrowWidth);

    // Box and arrow in the bottom-left-origin geometry, turned over.
    painter.save();
    painter.translate(0, h);
    painter.scale(1, -1);
    QPen pen(arrow, 4);
    // The dash pattern is counted in pen widths, so at width 4 this gives 22-pixel dashes and
    // 12-pixel gaps.
    pen.setDashPattern({22.0 / 4, 12.0 / 4}); // in units of the pen's width
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(g.box, 20, 20);
    // The flip is undone before the text, which would otherwise be drawn upside down.
    painter.restore();

    painter.save();
    painter.translate(0, h);
    painter.scale(1, -1);
    QPainterPath path;
    path.addPolygon(g.arrow);
    path.closeSubpath();
    painter.fillPath(path, arrow);
    painter.restore();

    if (!m_strPromot.isEmpty()) {
        painter.save();
        const QFont font = promptFont(this->font());
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const QSizeF textSize(metrics.horizontalAdvance(m_strPromot), metrics.height());
        // The rectangle is worked out in bottom-left coordinates and converted back, since the
        // painter is no longer flipped here.
        const QRectF where = flipped(promptRect(size(), g.box, textSize), h);
        // A white shadow one point left and down, then the text; drawText
        // takes the prompt as plain text.
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
        painter.setPen(Qt::white);
        // In Qt coordinates, -1 and +1 move the shadow one pixel left and one pixel down.
        painter.drawText(where.translated(-1, 1), flags, m_strPromot);
        painter.setPen(arrow);
        painter.drawText(where, flags, m_strPromot);
        painter.restore();
    }
}
