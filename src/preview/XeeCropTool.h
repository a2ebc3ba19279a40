#pragma once

#include "XeeTool.h"

#include <QRectF>

// The crop rectangle editor: the rectangle lives in image pixels (origin
// bottom-left), the hit bands and the drawing in view points. A press
// outside the rectangle starts a new one, a press on a corner or an edge
// resizes from the opposite side, a press inside moves it; fixed ratios keep
// the height a set share of the width.
class XeeCropTool : public XeeTool {
public:
    // Hit areas (edges as seen on screen).
    enum Area {
        AreaOutside = 0,
        AreaInside = 1,
        AreaBottomLeft = 2,
        AreaBottomRight = 3,
        AreaTopLeft = 4,
        AreaTopRight = 5,
        AreaBottom = 6,
        AreaTop = 7,
        AreaLeft = 8,
        AreaRight = 9,
    };
    // Drag modes.
    enum Mode {
        ModeNone = 0,
        ModeCorner = 1, // also a new rectangle
        ModeVertical = 2, // bottom or top edge
        ModeHorizontal = 3, // left or right edge
        ModeMove = 4,
    };

    explicit XeeCropTool(XeeToolHost* view);

    static std::unique_ptr<XeeCropTool> toolForView(XeeToolHost* view) { return std::make_unique<XeeCropTool>(view); }

    void end() override {}
    void mouseDownAt(QPointF p) override;
    void mouseUpAt(QPointF p) override;
    void mouseMovedToRelative(QPointF p, QPointF delta) override;
    // Unlike the base, a double click does not hold the button.
    void mouseDoubleClickedAt(QPointF p) override;
    // The delta and crop type are not used: the ratio is the tool's own.
    void mouseDraggedToRelativeAspect(QPointF p, QPointF delta, int cropType);
    int findAreaForPosition(QPointF p) const;
    std::optional<Qt::CursorShape> cursor() const override;
    void draw(QPainter& painter) override;

    // Each value truncated toward zero; a width or height of 0 or less (or
    // not a number) means no rectangle.
    void setCropRect(const QRectF& rect);
    QRectF croppingRect() const;
    bool hasCropRect() const { return crop_width > 0 && crop_height > 0; }

    int eumCropType() const { return m_eumCropType; }
    void setEumCropType(int type) { m_eumCropType = type; }

    // Outer and inner margins of the hit bands, in view points.
    float o = 8.0f;
    float i = 8.0f;
    int crop_x = 0, crop_y = 0;
    int crop_width = 0, crop_height = 0;
    int area = AreaOutside;
    int mode = ModeNone;
    // The pixel column and row that stay fixed during a drag.
    int start_x = 0, start_y = 0;
    // Added to the pointer during a drag: view points for corners and edges,
    // image pixels for a move.
    float offs_x = 0, offs_y = 0;

private:
    struct Edges {
        float x0, y0, x1, y1;
    };
    Edges viewEdges() const;
    // The height share of the width for the tool's crop type, 0 when free.
    float fixedRatio() const;
    void dragCorner(QPointF p, float ratio, int w, int h);
    void drawHandle(QPainter& painter, float x, float y, int turn, int handleArea) const;

    int m_eumCropType = 0;
};
