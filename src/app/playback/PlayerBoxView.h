#pragma once

#include <QPointer>
#include <QWidget>

class P_PlayerViewAction;
class QScreen;
class QStackedLayout;

// The player box: shows one content view at a time (the player's view, or
// the view shown while no preview runs) and can take it to full screen.
//
// The content sits on a stage inside the box. In full-screen mode the stage
// moves into a borderless window of the box's that covers a screen; back in
// the box it fills it again. (The window is kept, never remade: the stage
// may move while it is handling one of that window's own events.) The stage
// and the window answer Esc, Space, double clicks and mouse moves that the
// content leaves alone, so they work whatever it shows: the user can always
// leave full screen, also after the preview ended there and only the stopped
// view is left.
class PlayerBoxView : public QWidget {
    Q_OBJECT
public:
    explicit PlayerBoxView(QWidget* parent = nullptr);
    ~PlayerBoxView() override;

    QWidget* contentView() const;
    // Shows the view in the box (it becomes a child of the stage); the one
    // shown before stays, hidden.
    void setContentView(QWidget* view);

    bool isInFullScreenMode() const { return m_fullScreen; }
    void enterFullScreenMode(QScreen* screen);
    void exitFullScreenMode();
    // What holds the content; in full-screen mode it lies in fullScreenWindow.
    QWidget* stage() const { return m_stage; }
    // The window that covers the screen in full-screen mode (hidden otherwise).
    QWidget* fullScreenWindow() const { return m_fullScreenWnd; }

    // Told about the keys and the mouse on the stage (not owned).
    void setActionDelegate(P_PlayerViewAction* delegate) { m_delegate = delegate; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void focusContent();

    QWidget* m_stage = nullptr;
    QWidget* m_fullScreenWnd = nullptr;
    QStackedLayout* m_stack = nullptr;
    P_PlayerViewAction* m_delegate = nullptr;
    bool m_fullScreen = false;
};
