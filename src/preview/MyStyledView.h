#pragma once

#include "ShadowStyle.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

// A background whose look is a stack of optional layers, painted in this
// order: fill colour, gradient, image (each with a variant for windows that
// are not active), the lines along the top and bottom edges, the gradient
// columns along the left and right edges, an inner shadow and an inner glow
// of the area inside the edges, and a drawing callback. A layer is drawn only
// when its field is set: a valid colour, non-empty gradient stops, a non-null
// image, a shadow, a callback. With shouldRasterize on, the look is painted
// once into a cached pixmap and the pixmap is shown until the cache is dropped.
//
// Only setShouldRasterize and a change of size drop the cache and repaint;
// the other setters only store, so a window sets its style before showing.
// Without the cache the view repaints when its window becomes active or
// inactive; a cached look stays as it was made.
class MyStyledView : public QWidget {
    Q_OBJECT
public:
    using StyleBlock = std::function<void(const QRectF& bounds)>;

    explicit MyStyledView(QWidget* parent = nullptr);
    ~MyStyledView() override;

    bool shouldRasterize() const { return m_shouldRasterize; }
    // Drops the cache and repaints, also when the value does not change.
    void setShouldRasterize(bool shouldRasterize);

    QGradientStops gradient() const { return m_gradient; }
    void setGradient(const QGradientStops& gradient) { m_gradient = gradient; }
    // Degrees counter-clockwise on screen; exactly 0.0 draws from the first
    // colour at the top to the last at the bottom.
    double gradientAngle() const { return m_gradientAngle; }
    void setGradientAngle(double gradientAngle) { m_gradientAngle = gradientAngle; }
    QGradientStops inactiveGradient() const { return m_inactiveGradient; }
    void setInactiveGradient(const QGradientStops& gradient) { m_inactiveGradient = gradient; }

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }
    QColor inactiveBackgroundColor() const { return m_inactiveBackgroundColor; }
    void setInactiveBackgroundColor(const QColor& color) { m_inactiveBackgroundColor = color; }

    QImage backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QImage& image) { m_backgroundImage = image; }
    QImage inactiveBackgroundImage() const { return m_inactiveBackgroundImage; }
    void setInactiveBackgroundImage(const QImage& image) { m_inactiveBackgroundImage = image; }
    // The caps of the image's nine-part drawing; both ImageAdditions::kNotFound
    // draw the whole image stretched instead.
    double leftCapWidth() const { return m_leftCapWidth; }
    void setLeftCapWidth(double width) { m_leftCapWidth = width; }
    double topCapHeight() const { return m_topCapHeight; }
    void setTopCapHeight(double height) { m_topCapHeight = height; }

    QColor topEdgeColor() const { return m_topEdgeColor; }
    void setTopEdgeColor(const QColor& color) { m_topEdgeColor = color; }
    QColor topHighlightColor() const { return m_topHighlightColor; }
    void setTopHighlightColor(const QColor& color) { m_topHighlightColor = color; }
    QColor bottomHighlightColor() const { return m_bottomHighlightColor; }
    void setBottomHighlightColor(const QColor& color) { m_bottomHighlightColor = color; }
    QColor bottomEdgeColor() const { return m_bottomEdgeColor; }
    void setBottomEdgeColor(const QColor& color) { m_bottomEdgeColor = color; }

    QGradientStops leftEdgeGradient() const { return m_leftEdgeGradient; }
    void setLeftEdgeGradient(const QGradientStops& gradient) { m_leftEdgeGradient = gradient; }
    QGradientStops rightEdgeGradient() const { return m_rightEdgeGradient; }
    void setRightEdgeGradient(const QGradientStops& gradient) { m_rightEdgeGradient = gradient; }

    std::optional<ShadowStyle> innerShadow() const { return m_innerShadow; }
    void setInnerShadow(const std::optional<ShadowStyle>& shadow) { m_innerShadow = shadow; }
    std::optional<ShadowStyle> innerGlow() const { return m_innerGlow; }
    void setInnerGlow(const std::optional<ShadowStyle>& glow) { m_innerGlow = glow; }

    // The cached raster: null until the first rasterized paint.
    QPixmap cacheImage() const { return m_cacheImage; }
    void setCacheImage(const QPixmap& image) { m_cacheImage = image; }

    // Called last with the bounds; it draws with activePainter().
    StyleBlock styleBlock() const { return m_styleBlock; }
    void setStyleBlock(const StyleBlock& block) { m_styleBlock = block; }
    // The painter of the style being rendered, for the style block; null
    // outside renderStyle.
    QPainter* activePainter() const { return m_activePainter; }

    // Drops the cached raster and asks for a repaint.
    void invalidateRasterization();
    // Paints every layer that is set into the painter, over the bounds.
    void renderStyle(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool isHiddenOrHasHiddenAncestor() const;

    bool m_shouldRasterize = false;
    QGradientStops m_gradient;
    double m_gradientAngle = 0.0;
    QGradientStops m_inactiveGradient;
    QColor m_backgroundColor;
    QColor m_inactiveBackgroundColor;
    QImage m_backgroundImage;
    QImage m_inactiveBackgroundImage;
    double m_leftCapWidth = 0.0;
    double m_topCapHeight = 0.0;
    QColor m_topEdgeColor;
    QColor m_topHighlightColor;
    QColor m_bottomHighlightColor;
    QColor m_bottomEdgeColor;
    QGradientStops m_leftEdgeGradient;
    QGradientStops m_rightEdgeGradient;
    std::optional<ShadowStyle> m_innerShadow;
    std::optional<ShadowStyle> m_innerGlow;
    QPixmap m_cacheImage;
    StyleBlock m_styleBlock;
    QPainter* m_activePainter = nullptr;
};
