/*
 * Drives the main window's preview by playing the selected item through a KTMediaPlayer that is
 * made on first use and then kept, with its view placed in the player box. playMedia starts a
 * preview, arms a one-second refresh timer, and arms a 100 ms one-shot timer that pauses the
 * player, resumes it and seeks to the item's trim start. updatePlayTime moves the sliders and
 * stops the preview at the end of the kept range. Slider drags hold the refresh and seek on
 * release. Every path shares _pMedia, the player and the timers, and stopPlayer halts both timers
 * and the player.
 */
#include "MainPreviewCtl.h"

#include "AlertPresenter.h"
#include "KTAudioPlayView.h"
#include "KTMediaPlayer.h"
#include "KTPlayerActionView.h"
#include "KTVideoPlayView.h"
#include "ListSteps.h"
#include "MVImageButton.h"
#include "MVPlayer.h"
#include "MainWndController.h"
#include "PlayCtlBarView.h"
#include "PlayerBoxView.h"
#include "PlayerCtlWnd.h"
#include "PreviewSnapshot.h"
#include "ProgressSliderView.h"
#include "Workspace.h"

#include <QDir>
#include <QEvent>
#include <QLoggingCategory>
#include <QSlider>

#include <cmath>

// Only warnings and above are logged by default, so the qCDebug traces below appear only when this
// category is enabled.
Q_LOGGING_CATEGORY(lcPreview, "velmo.preview", QtWarningMsg)

namespace {

constexpr int kRefreshMs = 1000;
constexpr int kLaterSeekMs = 100;
// Processor-clock ticks between two refreshes of the time text while a
// slider is dragged.
constexpr std::clock_t kDragRefreshTicks = 5000;
// The end test's margin before the end of the kept range, in seconds.
constexpr double kEndMargin = 1.0;
// This is the top of the volume range, the same 128 that PlayCtlBarView gives as the volume
// slider's maximum.
constexpr double kFullVolume = 128.0;

} // namespace

MainPreviewCtl::MainPreviewCtl(MainWndController* owner, PlayerFactory playerFactory, Workspace* workspace)
    : m_owner(owner)
    , m_ui(owner)
    , m_playerFactory(std::move(playerFactory))
    , m_workspace(workspace)
{
    // The refresh repeats every second, while the delayed start fires once, 100 ms after each
    // playMedia restarts it.
    m_timerPrg.setInterval(kRefreshMs);
    connect(&m_timerPrg, &QTimer::timeout, this, &MainPreviewCtl::updatePlayTime);
    m_timerLaterSeek.setSingleShot(true);
    m_timerLaterSeek.setInterval(kLaterSeekMs);
    connect(&m_timerLaterSeek, &QTimer::timeout, this, &MainPreviewCtl::laterSeekPlayer);

    // The box reports Esc, Space, double clicks and mouse moves here through the
    // P_PlayerViewAction overrides below.
    m_ui.boxPlayer->setActionDelegate(this);
    connect(m_ui.btnPlayPauseFull, &QAbstractButton::clicked, this, &MainPreviewCtl::togglePlayDown);
    connect(m_ui.playerCtlWnd->btnPrevFull(), &QAbstractButton::clicked, this, &MainPreviewCtl::playerWndPrevDown);
    connect(m_ui.playerCtlWnd->btnNextFull(), &QAbstractButton::clicked, this, &MainPreviewCtl::playerWndNextDown);
    // This must exist before the stopPlayer call at the end of the constructor, which calls into
    // it.
    m_fullScreen = std::make_unique<PreviewFullScreenCtl>(this, owner);
    connect(m_fullScreen.get(), &PreviewFullScreenCtl::fullscreenChanged, this, &MainPreviewCtl::previewStateChanged);

    connect(m_ui.btnPlayPause, &QAbstractButton::clicked, this, &MainPreviewCtl::togglePlayDown);
    connect(m_ui.btnSnapShot, &QAbstractButton::clicked, this, &MainPreviewCtl::snapShotDown);
    connect(m_ui.btnFullscreen, &QAbstractButton::clicked, this, &MainPreviewCtl::fullscreenDown);
    connect(m_ui.playCtlView->btnVolumeMin(), &QAbstractButton::clicked, this, &MainPreviewCtl::minVolumeDown);
    connect(m_ui.playCtlView->btnVolumeMax(), &QAbstractButton::clicked, this, &MainPreviewCtl::maxVolumeDown);
    connect(m_ui.slideVolume, &QSlider::valueChanged, this, &MainPreviewCtl::volSliderDown);
    m_ui.setSliderDelegate(this);
    // Starts in the stopped state: the stopped view is shown, the sliders are at 0, no timers run
    // and the buttons are updated.
    stopPlayer(false);
}

MainPreviewCtl::~MainPreviewCtl()
{
    // Unhooked before the members go, so that the box and the sliders stop calling into this
    // object while it is being destroyed.
    m_fullScreen->hideCursor(false);
    m_ui.boxPlayer->setActionDelegate(nullptr);
    m_ui.setSliderDelegate(nullptr);
    // The views go with the player, before the box that shows them.
    pMediaPlayer.reset();
}

// ---- State ---------------------------------------------------------------------------

MVPlayer* MainPreviewCtl::player() const
{
    return pMediaPlayer ? pMediaPlayer->player() : nullptr;
}

bool MainPreviewCtl::isPlaying() const
{
    const MVPlayer* p = player();
    return p && p->playbackState() == MVPlayer::MVPlaybackStatePlaying;
}

bool MainPreviewCtl::isRunning() const
{
    const MVPlayer* p = player();
    if (!p)
        return false;
    const int state = p->playbackState();
    return state == MVPlayer::MVPlaybackStatePlaying || state == MVPlayer::MVPlaybackStatePaused;
}

bool MainPreviewCtl::canTakeSnapshot() const
{
    // isRunning is checked first, so a snapshot is only considered while a player is playing or
    // paused; PreviewSnapshot decides the rest for _pMedia.
    return isRunning() && m_snapshot.canTake(pMediaPlayer.get(), _pMedia);
}

void MainPreviewCtl::refreshSnapshotState()
{
    const bool ready = canTakeSnapshot();
    m_ui.btnSnapShot->setEnabled(ready);
    // The signal goes out only on a change, because this runs on every refresh and on every paint
    // of the video view.
    if (ready != m_snapshotReady) {
        m_snapshotReady = ready;
        Q_EMIT previewStateChanged();
    }
}

void MainPreviewCtl::refreshPlayBtnState()
{
    m_ui.showPlaying(isPlaying());
    refreshSnapshotState();
    // This is emitted unconditionally, because playing or running may have changed even when the
    // snapshot state did not.
    Q_EMIT previewStateChanged();
}

// ---- Starting and stopping ---------------------------------------------------------------

void MainPreviewCtl::togglePlayDown()
{
    // The selection is read again on each call, so the button and Space act on the row selected
    // now; with no selection nothing happens.
    _pMedia = m_owner->selectedItem();
    if (!_pMedia)
        return;
    // A running preview is only paused or resumed here; a stopped one starts anew from the
    // selection.
    if (isRunning()) {
        player()->togglePlayPause();
        refreshPlayBtnState();
        return;
    }
    playMedia(_pMedia);
}

void MainPreviewCtl::menuPlayDown()
{
    playMedia(m_owner->selectedItem());
}

void MainPreviewCtl::tableViewDidDoubleClicked()
{
    // A double click on an empty list or with no selection is ignored.
    if (m_owner->mediasCount() > 0 && m_owner->selectedItem())
        playMedia(m_owner->selectedItem());
}

void MainPreviewCtl::playMedia(const KTMediaPtr& item)
{
    // A null item stops the preview rather than playing nothing.
    if (!item) {
        stopPlayer(false);
        return;
    }
    _pMedia = item;
    // The player is made once from the factory and reused for every later item.
    if (!pMediaPlayer)
        pMediaPlayer = std::make_unique<KTMediaPlayer>(m_playerFactory);
    pMediaPlayer->setPlayerMode(0);
    m_snapshot.previewStarting(*pMediaPlayer);
    pMediaPlayer->flushPlayerWithMedia(item);
    // Every new player starts at full volume: it gets what the slider shows.
    setPlayerVolume(m_ui.slideVolume->value());
    pMediaPlayer->setPreviewDelegate(this);
    // This runs after each flush, since player() may now return a different framework player that
    // needs its own connection and filter.
    watchPlayer();

    KTPlayerActionView* view = pMediaPlayer->playerView();
    // The box keeps earlier views as hidden pages, so a view is swapped in only when it differs
    // from the one shown.
    if (view && m_ui.boxPlayer->contentView() != view) {
        m_ui.boxPlayer->setContentView(view);
        qCDebug(lcPreview) << "play Wnd switch to diffrent meida player...";
    }
    // Slider values are seconds from dTrimStart, so a 90 s kept length gives sliders running from
    // 0 to 90.
    m_ui.startSliders(item->dTrimLength());
    resumeTimerPrg();
    // Records which player the delayed start belongs to; laterSeekPlayer ignores the timeout if
    // that player has changed or been destroyed.
    m_laterSeekPlayer = player();
    m_timerLaterSeek.start();
    refreshPlayBtnState();
}

// The player's own changes (opened, paused, ended) show on the buttons at
// once; a new picture may make a snapshot possible.
void MainPreviewCtl::watchPlayer()
{
    // UniqueConnection lets each play connect again without doubling the slot on a reused player.
    if (MVPlayer* p = player())
        connect(p, &MVPlayer::stateChanged, this, &MainPreviewCtl::refreshPlayBtnState, Qt::UniqueConnection);
    // Paints of the video view are watched so the snapshot button can turn on as soon as a picture
    // appears, without waiting for the one-second refresh.
    if (KTVideoPlayView* video = pMediaPlayer->videoPlayView())
        video->installEventFilter(this);
}

bool MainPreviewCtl::eventFilter(QObject* watched, QEvent* event)
{
    // refreshSnapshotState, which also updates the button and may emit, runs only when the stored
    // flag disagrees with the current answer.
    if (event->type() == QEvent::Paint && pMediaPlayer && watched == pMediaPlayer->videoPlayView()
        && m_snapshotReady != canTakeSnapshot())
        refreshSnapshotState();
    // The event is never consumed, so the paint still takes place.
    return QObject::eventFilter(watched, event);
}

void MainPreviewCtl::laterSeekPlayer()
{
    // Only for the preview it was made for: a stop or a newer start since
    // then drops it.
    const QPointer<MVPlayer> p = player();
    if (!_pMedia || !p || p != m_laterSeekPlayer)
        return;
    m_laterSeekPlayer = nullptr;
    // The item is kept in a local because togglePlayDown below overwrites _pMedia with the current
    // selection.
    const KTMediaPtr item = _pMedia;
    p->setPlaybackState(MVPlayer::MVPlaybackStatePaused);
    // A player that cannot pause has ended or failed already: starting it
    // anew here would start it again every tenth of a second.
    if (p->playbackState() != MVPlayer::MVPlaybackStatePaused)
        return;
    // With the player now paused, togglePlayDown sees a running preview and only resumes it; the
    // seek then moves it to the start of the kept range.
    togglePlayDown();
    // The QPointer turns null if the player was destroyed during the toggle, and the seek also
    // skips a player that is no longer the current one.
    if (p && p == player())
        p->seekto(item->dTrimStart());
}

void MainPreviewCtl::stopDown()
{
    stopPlayer(false);
}

void MainPreviewCtl::stopPlayer(bool keepView)
{
    // Every stop clears the refresh, the full-screen deactivation timer and any pending delayed
    // start, so none of them reaches a stopped preview.
    invalidateTimerPrg();
    m_fullScreen->invalidateTimerDeactive();
    m_timerLaterSeek.stop();
    m_laterSeekPlayer = nullptr;
    // keepView leaves the player's view in the box; the selection change uses it because a new
    // preview follows at once.
    if (!keepView)
        m_ui.showStopped();
    if (pMediaPlayer)
        pMediaPlayer->stopPlayer();
    m_ui.stopSliders();
    refreshPlayBtnState();
}

void MainPreviewCtl::windowClosing()
{
    stopPlayer(false);
    m_fullScreen->windowClosing();
}

void MainPreviewCtl::tableViewSelectionDidChange()
{
    // While stopped, a selection change only moves the selection; a running preview restarts on
    // the new row.
    if (!isRunning())
        return;
    stopPlayer(true);
    _pMedia = m_owner->selectedItem();
    playMedia(_pMedia);
}

void MainPreviewCtl::mediaListChanged(bool hasItems)
{
    m_ui.setListHasItems(hasItems);
    if (!hasItems)
        stopPlayer(false);
    refreshSnapshotState();
}

// ---- The refresh --------------------------------------------------------------------------

void MainPreviewCtl::resumeTimerPrg()
{
    m_timerPrg.start();
}

void MainPreviewCtl::invalidateTimerPrg()
{
    m_timerPrg.stop();
}

void MainPreviewCtl::updatePlayTime()
{
    MVPlayer* p = player();
    if (!p || !_pMedia)
        return;
    if (bPlayFinished()) {
        stopPlayer(false);
        return;
    }
    // Player time is absolute, but the sliders show it relative to the trim start: 75 s played
    // with dTrimStart 60 puts them at 15.
    setSliders(p->currentPlaybackTime() - _pMedia->dTrimStart());
    refreshSliderWithTime();
    refreshSnapshotState();
}

void MainPreviewCtl::setSliders(double value)
{
    m_ui.setSliders(value, isInFullscreenMode());
}

bool MainPreviewCtl::bPlayFinished() const
{
    const MVPlayer* p = player();
    if (!p || !_pMedia)
        return false;
    if (p->playbackFinished())
        return true;
    // Also past the end: a refresh held up by a busy machine must not let
    // the preview run on beyond the kept range.
    const double end = _pMedia->dTrimStart() + _pMedia->dTrimLength();
    // With a start of 10 and a length of 30 the end is 40, so any time past 39 counts as finished.
    return p->currentPlaybackTime() > end - kEndMargin;
}

void MainPreviewCtl::refreshSliderWithTime(double /*unused*/)
{
    // The time comes from prgPlay rather than from the player, so during a drag the text follows
    // the thumb.
    m_ui.showTime(m_ui.prgPlay->dCurValue(), _pMedia ? _pMedia->dTrimLength() : 0.0, isInFullscreenMode());
}

// ---- Slider drags ---------------------------------------------------------------------------

// Both sliders follow the one dragged, so the time texts read its value.
void MainPreviewCtl::sliderViewBeginDragAt(BaseSliderView* slider, double value)
{
    (void)slider;
    setSliders(value);
    qCDebug(lcPreview, "start drag at:%f", m_ui.prgPlay->dCurValue());
    // The refresh stops for the drag so it cannot pull the sliders back to the player's time; a
    // playing preview is paused here.
    invalidateTimerPrg();
    refreshSliderWithTime();
    if (isPlaying())
        togglePlayDown();
}

void MainPreviewCtl::sliderViewDidChangeValue(BaseSliderView* slider, double value)
{
    (void)slider;
    setSliders(value);
    qCDebug(lcPreview, "change value:%f", value);
    const std::clock_t now = std::clock();
    // The time text is redrawn at most once per kDragRefreshTicks of processor time, while the
    // sliders follow every move.
    if (now - lLastTime >= kDragRefreshTicks) {
        refreshSliderWithTime();
        lLastTime = now;
    }
}

void MainPreviewCtl::sliderViewEndDragAt(BaseSliderView* slider, double value)
{
    (void)slider;
    setSliders(value);
    qCDebug(lcPreview, "end drag at:%f", value);
    resumeTimerPrg();
    refreshSliderWithTime();
    MVPlayer* p = player();
    if (!p || !_pMedia)
        return;
    // The seek adds the trim start back: a release at 15 with a start of 60 seeks to 75.
    p->seekto(_pMedia->dTrimStart() + value);
    // Release resumes any paused player, including one that was already paused before the drag
    // began.
    if (p->playbackState() == MVPlayer::MVPlaybackStatePaused)
        togglePlayDown();
}

// ---- Previous, next, volume ------------------------------------------------------------------------

void MainPreviewCtl::playerWndPrevDown()
{
    const int count = m_owner->mediasCount();
    const KTMediaPtr selected = m_owner->selectedItem();
    if (count == 0 || !selected)
        return;
    const int row = m_owner->indexOfMedia(selected);
    // This only changes the selection through the owner; nothing is played here.
    m_owner->selectMediaAtIndex(ListSteps::previous(row, count));
}

void MainPreviewCtl::playerWndNextDown()
{
    const int count = m_owner->mediasCount();
    const KTMediaPtr selected = m_owner->selectedItem();
    if (count == 0 || !selected)
        return;
    const int row = m_owner->indexOfMedia(selected);
    m_owner->selectMediaAtIndex(ListSteps::next(row, count));
}

void MainPreviewCtl::setPlayerVolume(double volume)
{
    if (MVPlayer* p = player())
        p->setVolume(volume);
}

void MainPreviewCtl::minVolumeDown()
{
    // The blocker keeps valueChanged from reaching volSliderDown, so the player's volume is set
    // once, on the next line.
    const QSignalBlocker quiet(m_ui.slideVolume);
    m_ui.slideVolume->setValue(0);
    setPlayerVolume(0.0);
}

void MainPreviewCtl::maxVolumeDown()
{
    const QSignalBlocker quiet(m_ui.slideVolume);
    m_ui.slideVolume->setValue(int(kFullVolume));
    setPlayerVolume(kFullVolume);
}

void MainPreviewCtl::volSliderDown()
{
    // The slider value, 0 to 128, passes straight through as the player volume.
    setPlayerVolume(m_ui.slideVolume->value());
}

// ---- Snapshot -------------------------------------------------------------------------------------------

QString MainPreviewCtl::snapShotDown()
{
    // An empty path tells the caller that no snapshot was started.
    if (!canTakeSnapshot())
        return QString();
    // The callback runs when the write ends, with the path and whether the file was written.
    return m_snapshot.take(*pMediaPlayer, _pMedia, this,
                           [this](const QString& path, bool written) { snapshotWritten(path, written); });
}

void MainPreviewCtl::snapshotWritten(const QString& path, bool written)
{
    AlertPresenter* alerts = m_owner->services().alerts;
    // Native separators are used only in the text the user sees; the log keeps the path as given.
    const QString shownPath = QDir::toNativeSeparators(path);
    if (!written) {
        qCWarning(lcPreview) << "snapshot could not be written to" << path;
        if (alerts)
            alerts->present(m_owner, {tr("The snapshot could not be saved."),
                                      tr("%1 could not be written. Check that the snapshot folder can be written to "
                                         "and has room.")
                                          .arg(shownPath),
                                      QString(), {tr("OK")}});
    } else if (!(m_workspace && m_workspace->selectFile(path))) {
        // The file was written, but there is no workspace or selectFile failed, so the user is
        // told where the file is, or the path is logged when no alert presenter exists.
        if (alerts)
            alerts->present(m_owner, {tr("The snapshot was saved."),
                                      tr("No file manager could show it. It is %1").arg(shownPath), QString(),
                                      {tr("OK")}});
        else
            qCWarning(lcPreview) << "snapshot saved as" << path;
    }
    // Emitted after either outcome, once any alert has been presented.
    Q_EMIT snapshotFinished(path, written);
}
