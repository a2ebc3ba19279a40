#pragma once

#include "MVPlayerView.h"

#include <functional>

class P_PlayerViewAction;

// A play view that passes the mouse and the Space and Esc keys to an action
// delegate (the main window toggles full screen and playback with them).
//
// Positions handed to subclasses are view points with the origin at the
// bottom-left, y upward.
class KTPlayerActionView : public MVPlayerView {
    Q_OBJECT
public:
    explicit KTPlayerActionView(QWidget* parent = nullptr);

    // Not owned: a delegate that goes first must be cleared here.
    P_PlayerViewAction* actionDelegate() const { return _actionDelegate; }
    void setActionDelegate(P_PlayerViewAction* delegate) { _actionDelegate = delegate; }

    // Where the pointer is, in widget coordinates; by default the real
    // pointer. Tests hand in their own.
    using PointerLocator = std::function<QPointF()>;
    void setPointerLocator(PointerLocator locator) { m_pointerLocator = std::move(locator); }
    QPointF pointerInWidget() const;

    // A widget position as a view point (origin bottom-left).
    QPointF viewPointFromWidget(QPointF widgetPoint) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

    // The pointer left the view at `location` (view point): near the left or
    // bottom edge it left for good, still inside it went to a window in front.
    virtual void mouseExitedAt(QEvent* event, QPointF location);

    P_PlayerViewAction* _actionDelegate = nullptr;

private:
    PointerLocator m_pointerLocator;
};
