#pragma once

#include <QObject>
#include <QTimer>

class MainPreviewCtl;
class QWidget;

// The main window's full-screen preview: going there from a running preview
// (the picture on the whole screen, the window hidden, the floating controls
// shown) and back, and the controls and the pointer hiding a while after the
// last move while the preview plays. The preview owns it and forwards its
// play views' mouse and Esc here. Main thread only.
class PreviewFullScreenCtl : public QObject {
    Q_OBJECT
public:
    // The preview's widgets are looked up as needed; window is the one that
    // hides while the preview is full screen.
    PreviewFullScreenCtl(MainPreviewCtl* preview, QWidget* window);

    bool isInFullscreenMode() const { return m_isInFullscreenMode; }

    // Leaves full screen, or enters it when a preview runs.
    void fullscreenDown();
    // The main window closes (by the user, or because the application
    // quits): the full-screen picture and its controls go with it.
    void windowClosing();
    void showFullControlView(bool show);
    // The pointer hides with the controls and comes back with the next move.
    void hideCursor(bool hide);
    void deactiveFired();
    // Keeps the controls up: the preview no longer plays.
    void invalidateTimerDeactive() { m_timerDeactive.stop(); }

    // The play views' side.
    void mouseMovedOnPlayerView();
    void mouseDoubleClickedOnPlayerView();
    void escKeyDown();

    const QTimer& timerDeactive() const { return m_timerDeactive; }

Q_SIGNALS:
    // Entered or left full screen.
    void fullscreenChanged();

private:
    void leaveFullscreen();

    MainPreviewCtl* m_preview;
    QWidget* m_window;
    QTimer m_timerDeactive;
    bool m_isInFullscreenMode = false;
    bool m_cursorHidden = false;
};
