/*
 * Turns Qt mouse, enter, leave and key events on a play view into calls on the P_PlayerViewAction
 * delegate, each guarded so that a view without a delegate drops them. Left-button presses, double
 * clicks and releases go to the delegate, while other buttons go to QWidget's own handlers. Moves
 * split into drags and plain moves by the left button's state. Leaving is judged from the
 * pointer's position at that moment, converted to a bottom-left origin and passed to the
 * overridable mouseExitedAt. Space and Esc are claimed both at the shortcut-override stage and as
 * key presses.
 */
#include "KTPlayerActionView.h"

#include "P_PlayerViewAction.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

KTPlayerActionView::KTPlayerActionView(QWidget* parent)
    : MVPlayerView(parent)
{
    // Tracking delivers moves with no button held, which become mouseMovedOnPlayerViewEvent;
    // StrongFocus lets the view take keys after a click or tab.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

QPointF KTPlayerActionView::pointerInWidget() const
{
    // A locator handed in takes precedence over the real pointer.
    if (m_pointerLocator)
        return m_pointerLocator();
    return mapFromGlobal(QCursor::pos());
}

QPointF KTPlayerActionView::viewPointFromWidget(QPointF widgetPoint) const
{
    // Only y flips: in a view 480 high, widget y 30 becomes view y 450.
    return QPointF(widgetPoint.x(), height() - widgetPoint.y());
}

void KTPlayerActionView::mousePressEvent(QMouseEvent* event)
{
    // Left presses are not passed on to MVPlayerView; only the delegate hears of them.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (_actionDelegate)
        _actionDelegate->mouseDownOnPlayerViewEvent(this, event);
}

// Qt sends the second press of a double click here: a click count of 2.
void KTPlayerActionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    if (_actionDelegate)
        _actionDelegate->mouseDoubleClickedOnPlayerView();
}

void KTPlayerActionView::mouseMoveEvent(QMouseEvent* event)
{
    // Without a delegate a move reaches no handler at all.
    if (!_actionDelegate)
        return;
    if (event->buttons() & Qt::LeftButton)
        _actionDelegate->mouseDraggedOnPlayerViewEvent(this, event);
    else
        _actionDelegate->mouseMovedOnPlayerViewEvent(this, event);
}

void KTPlayerActionView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    if (_actionDelegate)
        _actionDelegate->mouseUpOnPlayerViewEvent(this, event);
}

void KTPlayerActionView::enterEvent(QEnterEvent* event)
{
    // The delegate is told first, then the base class handles the entry.
    if (_actionDelegate)
        _actionDelegate->mouseEnteredPlayerViewEvent(this, event);
    MVPlayerView::enterEvent(event);
}

void KTPlayerActionView::leaveEvent(QEvent* event)
{
    mouseExitedAt(event, viewPointFromWidget(pointerInWidget()));
}

void KTPlayerActionView::mouseExitedAt(QEvent* event, QPointF location)
{
    // A pointer within 2 points of the left or bottom edge has left the view, and the base leave
    // handler is not called in this case.
    if (location.x() < 2.0 || location.y() < 2.0) {
        if (_actionDelegate)
            _actionDelegate->mouseExitedPlayerViewEvent(this, event);
        return;
    }
    // Nudged by one point before the bounds test. In a 640x480 view, (300, 200) becomes (301,
    // 201), which is inside, so it counts as a window in front rather than an exit.
    const QPointF nudged = location + QPointF(1, 1);
    const bool inside = nudged.x() >= 0 && nudged.x() < width() && nudged.y() >= 0 && nudged.y() < height();
    if (inside) {
        MVPlayerView::leaveEvent(event);
        if (_actionDelegate)
            _actionDelegate->mouseEnterCtlPlayerViewEvent(this, event);
        return;
    }
    if (_actionDelegate)
        _actionDelegate->mouseExitedPlayerViewEvent(this, event);
    MVPlayerView::leaveEvent(event);
}

void KTPlayerActionView::keyPressEvent(QKeyEvent* event)
{
    // Space and Esc are the view's own, taken whether or not a delegate
    // hears of them; every other key goes on to the parents.
    switch (event->key()) {
    case Qt::Key_Space:
        if (_actionDelegate)
            _actionDelegate->spaceKeyDown();
        event->accept();
        return;
    case Qt::Key_Escape:
        if (_actionDelegate)
            _actionDelegate->escKeyDown();
        event->accept();
        return;
    default:
        // Ignored so that the parent widgets receive every other key.
        event->ignore();
    }
}

bool KTPlayerActionView::event(QEvent* event)
{
    // Keep Space and Esc from being taken as shortcuts elsewhere in the window.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Accepting the override makes Qt deliver the key as an ordinary key press to
        // keyPressEvent instead of firing a shortcut.
        if (key == Qt::Key_Space || key == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return MVPlayerView::event(event);
}
