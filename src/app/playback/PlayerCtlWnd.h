#pragma once

#include <QWidget>

class ColorBkgView;
class MVImageButton;
class ProgressSliderView;
class QLabel;
class QScreen;

// The controls that float over the full-screen preview: a borderless,
// see-through window at the bottom centre of the screen with play/pause,
// previous and next, the playback slider between the current time and the
// kept length, and the button that leaves full screen. It never takes the
// keyboard, so Esc and Space keep going to the full-screen picture.
class PlayerCtlWnd : public QWidget {
    Q_OBJECT
public:
    explicit PlayerCtlWnd(QWidget* parent = nullptr);

    MVImageButton* btnPlayPauseFull() const { return m_btnPlayPause; }
    MVImageButton* btnPrevFull() const { return m_btnPrev; }
    MVImageButton* btnNextFull() const { return m_btnNext; }
    MVImageButton* btnFullscreenFull() const { return m_btnFullscreen; }
    ProgressSliderView* prgPlayFull() const { return m_prgPlay; }
    QLabel* lblCurTimeFull() const { return m_lblCurTime; }
    QLabel* lblCurTimeLeftFull() const { return m_lblCurTimeLeft; }

    // Centred horizontally, 10 pixels above the bottom edge of the screen.
    void placeOnScreen(QScreen* screen);
    // Shown at full opacity above other windows, or hidden.
    void setShown(bool shown);

Q_SIGNALS:
    // Esc reached the window anyway (a window manager that focuses it).
    void escapePressed();
    // The pointer came over the controls or left them.
    void pointerInside(bool inside);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ColorBkgView* m_background;
    MVImageButton* m_btnPlayPause;
    MVImageButton* m_btnPrev;
    MVImageButton* m_btnNext;
    MVImageButton* m_btnFullscreen;
    ProgressSliderView* m_prgPlay;
    QLabel* m_lblCurTime;
    QLabel* m_lblCurTimeLeft;
};
