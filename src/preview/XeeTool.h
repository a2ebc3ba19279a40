#pragma once

#include <QPointF>
#include <Qt>

#include <memory>
#include <optional>

class QPainter;
class XeeToolHost;

// An overlay tool bound to one view: it gets the pointer in view
// coordinates (origin bottom-left, y upward), offers a cursor and draws
// itself over the picture. This base does nothing but track the button.
class XeeTool {
public:
    explicit XeeTool(XeeToolHost* view);
    virtual ~XeeTool() = default;

    static std::unique_ptr<XeeTool> toolForView(XeeToolHost* view) { return std::make_unique<XeeTool>(view); }

    XeeToolHost* view() const { return m_view; }
    bool isClicking() const { return clicking; }

    virtual void begin() {}
    virtual void end() {}
    virtual void mouseDownAt(QPointF p);
    virtual void mouseUpAt(QPointF p);
    virtual void mouseDoubleClickedAt(QPointF p);
    virtual void mouseMovedToRelative(QPointF p, QPointF delta);
    virtual void mouseDraggedToRelative(QPointF p, QPointF delta);
    // The cursor the view should show; none leaves the view's cursor as it is.
    virtual std::optional<Qt::CursorShape> cursor() const { return std::nullopt; }
    // Draws with the painter set to view coordinates (origin bottom-left).
    virtual void draw(QPainter& painter);

    XeeTool(const XeeTool&) = delete;
    XeeTool& operator=(const XeeTool&) = delete;

protected:
    XeeToolHost* m_view = nullptr; // not owned: the view owns the tool
    bool clicking = false;
};
