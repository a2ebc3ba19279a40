#pragma once

#include <QColor>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPushButton;

// The tip that covers an empty media list: a dashed box with an arrow
// pointing down into it, a prompt under the box and a button below. While a
// drag hovers (bHighlighted) the background and the arrow change colour.
//
// The geometry is worked out in coordinates with the origin at the bottom
// left (y grows upwards), as the drawing was designed; paintEvent turns it
// over. Setting a property does not repaint: the table repaints the tip when
// it shows it.
class PWDropInTipsView : public QWidget {
    Q_OBJECT
public:
    explicit PWDropInTipsView(QWidget* parent = nullptr);

    // The defaults of every property below.
    void setDefaultValue();
    // Places btnFunction centred across, 128 below the middle (its bottom
    // edge, bottom-left origin).
    void boundsChanged();

    QString strPromot() const { return m_strPromot; }
    void setStrPromot(const QString& prompt) { m_strPromot = prompt; }
    QColor clrNorBg() const { return m_clrNorBg; }
    void setClrNorBg(const QColor& color) { m_clrNorBg = color; }
    QColor clrHlBg() const { return m_clrHlBg; }
    void setClrHlBg(const QColor& color) { m_clrHlBg = color; }
    double fArrowRectWidth() const { return m_fArrowRectWidth; }
    void setFArrowRectWidth(double width) { m_fArrowRectWidth = width; }
    double fArrowWidth() const { return m_fArrowWidth; }
    void setFArrowWidth(double width) { m_fArrowWidth = width; }
    QColor clrNorArrowFill() const { return m_clrNorArrowFill; }
    void setClrNorArrowFill(const QColor& color) { m_clrNorArrowFill = color; }
    QColor clrHlArrowFill() const { return m_clrHlArrowFill; }
    void setClrHlArrowFill(const QColor& color) { m_clrHlArrowFill = color; }
    bool bHighlighted() const { return m_bHighlighted; }
    void setBHighlighted(bool highlighted) { m_bHighlighted = highlighted; }
    // 140 by 38, hidden until the table shows it.
    QPushButton* btnFunction() const { return m_btnFunction; }

    // The colours in use for the current highlight state.
    QColor backgroundColor() const { return m_bHighlighted ? m_clrHlBg : m_clrNorBg; }
    QColor arrowColor() const { return m_bHighlighted ? m_clrHlArrowFill : m_clrNorArrowFill; }

    // Bottom-left-origin geometry of a tip of the given size: the dashed box
    // (side boxSide, centred) and the downward arrow (arrowWidth wide and
    // tall, shaft 18 wide), its points in drawing order.
    struct Geometry {
        QRectF box;
        QPolygonF arrow;
    };
    static Geometry geometryForSize(const QSizeF& size, double boxSide, double arrowWidth);
    // Where the prompt of textSize goes: its top 20 below the box, centred
    // across (bottom-left origin).
    static QRectF promptRect(const QSizeF& size, const QRectF& box, const QSizeF& textSize);
    // The bottom-left corner of btnFunction (bottom-left origin).
    static QPointF buttonOrigin(const QSizeF& size, const QSizeF& buttonSize);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_strPromot;
    QColor m_clrNorBg;
    QColor m_clrHlBg;
    double m_fArrowRectWidth = 100;
    double m_fArrowWidth = 50;
    QColor m_clrNorArrowFill;
    QColor m_clrHlArrowFill;
    bool m_bHighlighted = false;
    QPushButton* m_btnFunction;
};
