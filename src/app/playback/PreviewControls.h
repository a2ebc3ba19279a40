#pragma once

class MVImageButton;
class MyStyledView;
class PlayCtlBarView;
class PlayerBoxView;
class PlayerCtlWnd;
class ProgressSliderView;
class QLabel;
class QSlider;
class QWidget;
class SliderViewDelegate;

// What the main window's preview shows: the player box (with the grey view
// it holds while stopped), the control bar under it and the full-screen
// controls, a window of their own. Making one makes them on the window;
// the preview's controller wires them and tells them what to show.
struct PreviewControls {
    explicit PreviewControls(QWidget* window);

    // Both playback sliders report to the delegate (none: to no one).
    void setSliderDelegate(SliderViewDelegate* delegate);
    // The box shows the stopped view.
    void showStopped();
    // The play buttons show pause while playing, play otherwise.
    void showPlaying(bool playing);
    // The sliders run over a kept range of this length, from 0.
    void startSliders(double length);
    // The sliders back at 0 and disabled, the time texts empty.
    void stopSliders();
    // The full-screen slider and texts follow only while full screen.
    void setSliders(double value, bool fullScreen);
    void showTime(double current, double total, bool fullScreen);
    // Play and full screen need an item in the list.
    void setListHasItems(bool hasItems);

    PlayerBoxView* boxPlayer = nullptr;
    MyStyledView* playerStopedView = nullptr;
    PlayCtlBarView* playCtlView = nullptr;
    PlayerCtlWnd* playerCtlWnd = nullptr;
    ProgressSliderView* prgPlay = nullptr;
    ProgressSliderView* prgPlayFull = nullptr;
    QLabel* lblCurTime = nullptr;
    QLabel* lblCurTimeFull = nullptr;
    QLabel* lblCurTimeLeftFull = nullptr;
    MVImageButton* btnPlayPause = nullptr;
    MVImageButton* btnPlayPauseFull = nullptr;
    MVImageButton* btnFullscreen = nullptr;
    MVImageButton* btnSnapShot = nullptr;
    QSlider* slideVolume = nullptr;
};
