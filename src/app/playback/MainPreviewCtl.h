#pragma once

#include "KTMedia.h"
#include "P_PlayerViewAction.h"
#include "PreviewControls.h"
#include "PreviewSnapshot.h"
#include "PreviewFullScreenCtl.h"
#include "SliderViewDelegate.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <ctime>
#include <functional>
#include <memory>

class KTMediaPlayer;
class MainWndController;
class MVImageButton;
class MVPlayer;
class PlayCtlBarView;
class PlayerBoxView;
class PlayerCtlWnd;
class Workspace;

// The main window's preview of the selected item: the player box, the
// control bar under it (play/pause, the playback slider over the item's kept
// range with the time, snapshot, full screen, volume) and the full-screen
// preview with its floating controls, run by a PreviewFullScreenCtl of its
// own. The window lays the widgets out and forwards its list's events here.
// Main thread only.
//
// The preview is stopped (the box shows the stopped view, the sliders are
// disabled at 0, no refresh) or running (the player's view in the box, a
// refresh every second, the player playing or paused).
class MainPreviewCtl : public QObject, public P_PlayerViewAction, public SliderViewDelegate {
    Q_OBJECT
public:
    // Players come from the factory (real ones when none is given).
    using PlayerFactory = std::function<std::unique_ptr<MVPlayer>()>;
    MainPreviewCtl(MainWndController* owner, PlayerFactory playerFactory, Workspace* workspace);
    ~MainPreviewCtl() override;

    // The widgets the window lays out; the full-screen controls are a window
    // of their own.
    PlayerBoxView* boxPlayer() const { return m_ui.boxPlayer; }
    PlayCtlBarView* playCtlView() const { return m_ui.playCtlView; }
    PlayerCtlWnd* playerCtlWnd() const { return m_ui.playerCtlWnd; }

    // The preview player, made by the first play and kept.
    KTMediaPlayer* mediaPlayer() const { return pMediaPlayer.get(); }
    // Its current framework player, none before the first play.
    MVPlayer* player() const;
    // The playing item: the one whose kept range the sliders, the time texts,
    // the end test and the seeks use.
    KTMediaPtr pMedia() const { return _pMedia; }
    // The framework player plays (state 0).
    bool isPlaying() const;
    // Plays or is paused (state 0 or 1): a preview runs.
    bool isRunning() const;
    bool isInFullscreenMode() const { return m_fullScreen->isInFullscreenMode(); }
    // A video item's preview runs and a picture of that item is on screen.
    bool canTakeSnapshot() const;

    // Commands.
    void togglePlayDown();
    void menuPlayDown();
    void tableViewDidDoubleClicked();
    void playMedia(const KTMediaPtr& item);
    void stopDown();
    void stopPlayer(bool keepView);
    // The main window closes: no preview plays on where no one sees it, and
    // full screen ends with it.
    void windowClosing();
    void menuEditDown() {}
    void fullscreenDown() { m_fullScreen->fullscreenDown(); }
    void playerWndPrevDown();
    void playerWndNextDown();
    void setPlayerVolume(double volume);
    void minVolumeDown();
    void maxVolumeDown();
    void volSliderDown();
    // Writes the picture on screen as a JPEG into the snapshot folder, off
    // the main thread, and when it is written shows it in the file manager;
    // a snapshot that cannot be written is told. The path it goes to, or
    // empty when none is taken.
    QString snapShotDown();

    // The list's side.
    void tableViewSelectionDidChange();
    // The list gained its first item or lost its last one.
    void mediaListChanged(bool hasItems);

    // The refresh and its parts.
    void refreshPlayBtnState();
    void resumeTimerPrg();
    void invalidateTimerPrg();
    void updatePlayTime();
    bool bPlayFinished() const;
    void refreshSliderWithTime(double unused = 0);
    void laterSeekPlayer();

    // The full-screen controls.
    void showFullControlView(bool show) { m_fullScreen->showFullControlView(show); }
    void deactiveFired() { m_fullScreen->deactiveFired(); }

    // The playback sliders.
    void sliderViewBeginDragAt(BaseSliderView* slider, double value) override;
    void sliderViewDidChangeValue(BaseSliderView* slider, double value) override;
    void sliderViewEndDragAt(BaseSliderView* slider, double value) override;

    // The play views and the full-screen stage.
    void mouseDoubleClickedOnPlayerView() override { m_fullScreen->mouseDoubleClickedOnPlayerView(); }
    void mouseMovedOnPlayerViewEvent(KTPlayerActionView* /*view*/, QMouseEvent* /*event*/) override
    {
        m_fullScreen->mouseMovedOnPlayerView();
    }
    void escKeyDown() override { m_fullScreen->escKeyDown(); }
    void spaceKeyDown() override { togglePlayDown(); }

    // The timers, for a look from outside.
    const QTimer& timerPrg() const { return m_timerPrg; }
    const QTimer& timerDeactive() const { return m_fullScreen->timerDeactive(); }

Q_SIGNALS:
    // Running, playing, full screen or the snapshot's availability may have
    // changed: commands may need updating.
    void previewStateChanged();
    // A snapshot was written to the path, or could not be.
    void snapshotFinished(const QString& path, bool written);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshSnapshotState();
    void snapshotWritten(const QString& path, bool written);
    void setSliders(double value);
    void watchPlayer();

    MainWndController* m_owner;
    PreviewControls m_ui;
    PlayerFactory m_playerFactory;
    Workspace* m_workspace;

    std::unique_ptr<KTMediaPlayer> pMediaPlayer;
    KTMediaPtr _pMedia;
    QTimer m_timerPrg;
    // The delayed start of a new preview, and the player it was made for.
    QTimer m_timerLaterSeek;
    QPointer<MVPlayer> m_laterSeekPlayer;
    std::clock_t lLastTime = 0;
    bool m_snapshotReady = false;
    PreviewSnapshot m_snapshot;

    // Made once the widgets it moves about are.
    std::unique_ptr<PreviewFullScreenCtl> m_fullScreen;
};
