#pragma once

#include "MyStyledView.h"

class MVImageButton;
class ProgressSliderView;
class QLabel;
class QSlider;

// The control bar under the main window's player box, on a dark,
// see-through background: play/pause, the playback slider, the time text
// (current time / kept length), snapshot, full screen, and the volume slider
// (0 to 128) between its mute and full-volume buttons.
class PlayCtlBarView : public MyStyledView {
    Q_OBJECT
public:
    explicit PlayCtlBarView(QWidget* parent = nullptr);

    MVImageButton* btnPlayPause() const { return m_btnPlayPause; }
    ProgressSliderView* prgPlay() const { return m_prgPlay; }
    QLabel* lblCurTime() const { return m_lblCurTime; }
    MVImageButton* btnSnapShot() const { return m_btnSnapShot; }
    MVImageButton* btnFullscreen() const { return m_btnFullscreen; }
    MVImageButton* btnVolumeMin() const { return m_btnVolumeMin; }
    MVImageButton* btnVolumeMax() const { return m_btnVolumeMax; }
    QSlider* slideVolume() const { return m_slideVolume; }

private:
    MVImageButton* m_btnPlayPause;
    ProgressSliderView* m_prgPlay;
    QLabel* m_lblCurTime;
    MVImageButton* m_btnSnapShot;
    MVImageButton* m_btnFullscreen;
    MVImageButton* m_btnVolumeMin;
    MVImageButton* m_btnVolumeMax;
    QSlider* m_slideVolume;
};
