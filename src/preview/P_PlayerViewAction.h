#pragma once

class KTPlayerActionView;
class QEvent;
class QMouseEvent;

// Told about the mouse and the Space and Esc keys over a play view. Every
// operation is optional: a delegate overrides only those it wants.
class P_PlayerViewAction {
public:
    virtual ~P_PlayerViewAction() = default;

    // A press with a click count of 2 or more.
    virtual void mouseDoubleClickedOnPlayerView() {}
    // A press with a click count below 2.
    virtual void mouseDownOnPlayerViewEvent(KTPlayerActionView* view, QMouseEvent* event) { (void)view, (void)event; }
    // The pointer moves over the view with no button down.
    virtual void mouseMovedOnPlayerViewEvent(KTPlayerActionView* view, QMouseEvent* event) { (void)view, (void)event; }
    virtual void mouseDraggedOnPlayerViewEvent(KTPlayerActionView* view, QMouseEvent* event) { (void)view, (void)event; }
    virtual void mouseUpOnPlayerViewEvent(KTPlayerActionView* view, QMouseEvent* event) { (void)view, (void)event; }
    virtual void mouseEnteredPlayerViewEvent(KTPlayerActionView* view, QEvent* event) { (void)view, (void)event; }
    virtual void mouseExitedPlayerViewEvent(KTPlayerActionView* view, QEvent* event) { (void)view, (void)event; }
    // The view lost the pointer although it still lies within its bounds
    // (a window in front, such as full-screen controls, took it).
    virtual void mouseEnterCtlPlayerViewEvent(KTPlayerActionView* view, QEvent* event) { (void)view, (void)event; }
    virtual void escKeyDown() {}
    virtual void spaceKeyDown() {}
};
