/*
 * Drives the main window's preview player: starting, pausing and stopping the selected item, the
 * two progress sliders (the bar's and the full-screen one's), their time texts, volume and
 * snapshots. playMedia creates or reuses one KTMediaPlayer, shows its view in the player box and
 * starts a one-second refresh timer. The timer moves the sliders and stops the preview once
 * playback passes the item's kept range. A single-shot timer fires shortly after each start to
 * pause the player, start it again and seek to the range's start. Slider positions are seconds
 * from the kept range's start, never from the file's start.
 */
#include "MainPreviewCtl.h"

#include "AlertPresenter.h"
#include "GlobalFun.h"
#include "KTAudioPlayView.h"
#include "KTMediaPlayer.h"
#include "KTPlayerActionView.h"
#include "KTVideoPlayView.h"
#include "MVImageButton.h"
#include "MVPlayer.h"
#include "MainWndController.h"
#include "MyStyledView.h"
#include "PlayCtlBarView.h"
#include "PlayerBoxView.h"
#include "PlayerCtlWnd.h"
#include "ProgressSliderView.h"
#include "SnapShotWriter.h"
#include "Workspace.h"

#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QSlider>

#include <cmath>

Q_LOGGING_CATEGORY(lcPreview, "velmo.preview", QtWarningMsg)

namespace {

constexpr int kRefreshMs = 1000;
constexpr int kLaterSeekMs = 100;
// Processor-clock ticks between two refreshes of the time text while a
// slider is dragged.
constexpr std::clock_t kDragRefreshTicks = 5000;
// The end test's margin before the end of the kept range, in seconds.
constexpr double kEndMargin = 1.0;
// The slider value that maxVolumeDown sets and sends to the player as full volume.
constexpr double kFullVolume = 128.0;

} // namespace

// The order matters. stopPlayer at the end uses the full-screen controller and the control bar's
// labels, sliders and buttons, so both must exist first.
MainPreviewCtl::MainPreviewCtl(MainWndController* owner, PlayerFactory playerFactory, Workspace* workspace)
    : m_owner(owner)
    , m_playerFactory(std::move(playerFactory))
    , m_workspace(workspace)
{
    m_timerPrg.setInterval(kRefreshMs);
    connect(&m_timerPrg, &QTimer::timeout, this, &MainPreviewCtl::updatePlayTime);
    m_timerLaterSeek.setSingleShot(true);
    m_timerLaterSeek.setInterval(kLaterSeekMs);
    connect(&m_timerLaterSeek, &QTimer::timeout, this, &MainPreviewCtl::laterSeekPlayer);

    // While nothing plays, the box shows the plain stopped view.
    m_boxPlayer = new PlayerBoxView(owner);
    m_boxPlayer->setObjectName(QStringLiteral("boxPlayer"));
    m_boxPlayer->setActionDelegate(this);
    _playerStopedView = new MyStyledView;
    _playerStopedView->setObjectName(QStringLiteral("playerStopedView"));
    _playerStopedView->setBackgroundColor(QColor(0xd3, 0xd3, 0xd3));
    m_boxPlayer->setContentView(_playerStopedView);

    m_playerCtlWnd = new PlayerCtlWnd(owner);
    m_playerCtlWnd->setShown(false);
    // The full-screen window's controls are kept as members, so every update reaches both sets of
    // controls.
    prgPlayFull = m_playerCtlWnd->prgPlayFull();
    btnPlayPauseFull = m_playerCtlWnd->btnPlayPauseFull();
    lblCurTimeFull = m_playerCtlWnd->lblCurTimeFull();
    lblCurTimeLeftFull = m_playerCtlWnd->lblCurTimeLeftFull();
    connect(btnPlayPauseFull, &QAbstractButton::clicked, this, &MainPreviewCtl::togglePlayDown);
    connect(m_playerCtlWnd->btnPrevFull(), &QAbstractButton::clicked, this, &MainPreviewCtl::playerWndPrevDown);
    connect(m_playerCtlWnd->btnNextFull(), &QAbstractButton::clicked, this, &MainPreviewCtl::playerWndNextDown);
    m_fullScreen = std::make_unique<PreviewFullScreenCtl>(this, owner);
    connect(m_fullScreen.get(), &PreviewFullScreenCtl::fullscreenChanged, this, &MainPreviewCtl::previewStateChanged);

    buildControlBar();
    for (ProgressSliderView* slider : {prgPlay, prgPlayFull}) {
        slider->setDelegate(this);
        slider->setSliderXOffset(15.0);
        slider->setDCurValue(0);
    }
    // Starts in the stopped state: sliders disabled at 0, texts empty and buttons refreshed.
    stopPlayer(false);
}

MainPreviewCtl::~MainPreviewCtl()
{
    m_fullScreen->hideCursor(false);
    // The box and both sliders stop calling back into this object before it goes.
    m_boxPlayer->setActionDelegate(nullptr);
    for (ProgressSliderView* slider : {prgPlay, prgPlayFull})
        slider->setDelegate(nullptr);
    // The views go with the player, before the box that shows them.
    pMediaPlayer.reset();
}

void MainPreviewCtl::buildControlBar()
{
    _playCtlView = new PlayCtlBarView(m_owner);
    btnPlayPause = _playCtlView->btnPlayPause();
    prgPlay = _playCtlView->prgPlay();
    lblCurTime = _playCtlView->lblCurTime();
    btnSnapShot = _playCtlView->btnSnapShot();
    btnFullscreen = _playCtlView->btnFullscreen();
    _slideVolume = _playCtlView->slideVolume();
    connect(btnPlayPause, &QAbstractButton::clicked, this, &MainPreviewCtl::togglePlayDown);
    connect(btnSnapShot, &QAbstractButton::clicked, this, &MainPreviewCtl::snapShotDown);
    connect(btnFullscreen, &QAbstractButton::clicked, this, &MainPreviewCtl::fullscreenDown);
    connect(_playCtlView->btnVolumeMin(), &QAbstractButton::clicked, this, &MainPreviewCtl::minVolumeDown);
    connect(_playCtlView->btnVolumeMax(), &QAbstractButton::clicked, this, &MainPreviewCtl::maxVolumeDown);
    // Dragging the volume slider sends its value to the player straight away.
    connect(_slideVolume, &QSlider::valueChanged, this, &MainPreviewCtl::volSliderDown);
}

// ---- State ---------------------------------------------------------------------------

MVPlayer* MainPreviewCtl::player() const
{
    // Null until the first playMedia creates the media player.
    return pMediaPlayer ? pMediaPlayer->player() : nullptr;
}

bool MainPreviewCtl::isPlaying() const
{
    const MVPlayer* p = player();
    return p && p->playbackState() == MVPlayer::MVPlaybackStatePlaying;
}

// A paused player counts as running, so togglePlayDown resumes it instead of loading the item
// again.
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
    if (!isRunning() || !_pMedia || _pMedia->eumMediaType() != MVMediaTypeVideo)
        return false;
    // The picture must be one of the playing item, shown by its own player:
    // the video view keeps the last picture of whatever it showed before.
    KTVideoPlayView* video = pMediaPlayer->videoPlayView();
    if (pMediaPlayer->curMedia() != _pMedia || !video || pMediaPlayer->playerView() != video)
        return false;
    if (video->mvPlayer() != player() || !video->hasFrame)
        return false;
    const QImage frame = video->currentFrame();
    // m_staleFrameKey holds the cache key of the picture the view showed before the latest start,
    // so that left-over frame never enables the snapshot.
    return !frame.isNull() && frame.cacheKey() != m_staleFrameKey;
}

void MainPreviewCtl::refreshSnapshotState()
{
    const bool ready = canTakeSnapshot();
    btnSnapShot->setEnabled(ready);
    // The signal goes out only when readiness changes, though the button is set every time.
    if (ready != m_snapshotReady) {
        m_snapshotReady = ready;
        Q_EMIT previewStateChanged();
    }
}

void MainPreviewCtl::refreshPlayBtnState()
{
    // Both play buttons show pause while playing and play otherwise.
    const bool playing = isPlaying();
    for (MVImageButton* button : {btnPlayPause, btnPlayPauseFull}) {
        if (playing)
            button->setImages(QStringLiteral("PauseNormal"), QStringLiteral("PauseHigh"));
        else
            button->setImages(QStringLiteral("PlayNormal"), QStringLiteral("PlayHigh"));
    }
    refreshSnapshotState();
    Q_EMIT previewStateChanged();
}

// ---- Starting and stopping ---------------------------------------------------------------

void MainPreviewCtl::togglePlayDown()
{
    // The selection is read again on every press, so _pMedia always follows the table.
    _pMedia = m_owner->selectedItem();
    if (!_pMedia)
        return;
    // A running player only flips between playing and paused. Anything else loads the selected
    // item anew.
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
    // A double-click on an empty table, or with nothing selected, does nothing.
    if (m_owner->mediasCount() > 0 && m_owner->selectedItem())
        playMedia(m_owner->selectedItem());
}

void MainPreviewCtl::playMedia(const KTMediaPtr& item)
{
    // A null item stops the preview and shows the stopped view.
    if (!item) {
        stopPlayer(false);
        return;
    }
    _pMedia = item;
    // One media player is reused across items and made only on first use.
    if (!pMediaPlayer)
        pMediaPlayer = std::make_unique<KTMediaPlayer>(m_playerFactory);
    pMediaPlayer->setPlayerMode(0);
    KTVideoPlayView* video = pMediaPlayer->videoPlayView();
    // The key is taken before the new item is loaded, so it names the old picture. It is 0 when
    // the view has none.
    m_staleFrameKey = video && !video->currentFrame().isNull() ? video->currentFrame().cacheKey() : 0;
    pMediaPlayer->flushPlayerWithMedia(item);
    // Every new player starts at full volume: it gets what the slider shows.
    setPlayerVolume(_slideVolume->value());
    pMediaPlayer->setPreviewDelegate(this);
    watchPlayer();

    KTPlayerActionView* view = pMediaPlayer->playerView();
    if (view && m_boxPlayer->contentView() != view) {
        m_boxPlayer->setContentView(view);
        qCDebug(lcPreview) << "play Wnd switch to diffrent meida player...";
    }
    // Both sliders span the item's kept length, so their values are seconds into the kept range.
    for (ProgressSliderView* slider : {prgPlay, prgPlayFull}) {
        slider->setEnabled(true);
        slider->setDMinValue(0);
        slider->setDLength(item->dTrimLength());
        slider->setDCurValue(0);
    }
    resumeTimerPrg();
    // The later seek is tied to this player. laterSeekPlayer drops it if the player has changed by
    // the time it fires.
    m_laterSeekPlayer = player();
    m_timerLaterSeek.start();
    refreshPlayBtnState();
}

// The player's own changes (opened, paused, ended) show on the buttons at
// once; a new picture may make a snapshot possible.
void MainPreviewCtl::watchPlayer()
{
    // UniqueConnection keeps repeated starts from connecting the same player more than once.
    if (MVPlayer* p = player())
        connect(p, &MVPlayer::stateChanged, this, &MainPreviewCtl::refreshPlayBtnState, Qt::UniqueConnection);
    if (KTVideoPlayView* video = pMediaPlayer->videoPlayView())
        video->installEventFilter(this);
}

bool MainPreviewCtl::eventFilter(QObject* watched, QEvent* event)
{
    // A paint of the video view rechecks the snapshot only when its readiness would change. The
    // event always goes on to the view.
    if (event->type() == QEvent::Paint && pMediaPlayer && watched == pMediaPlayer->videoPlayView()
        && m_snapshotReady != canTakeSnapshot())
        refreshSnapshotState();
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
    const KTMediaPtr item = _pMedia;
    p->setPlaybackState(MVPlayer::MVPlaybackStatePaused);
    // A player that cannot pause has ended or failed already: starting it
    // anew here would start it again every tenth of a second.
    if (p->playbackState() != MVPlayer::MVPlaybackStatePaused)
        return;
    // The player is paused here, so togglePlayDown resumes it rather than loading the item again.
    // It then seeks only if that player is still current.
    togglePlayDown();
    if (p && p == player())
        p->seekto(item->dTrimStart());
}

void MainPreviewCtl::stopDown()
{
    stopPlayer(false);
}

void MainPreviewCtl::stopPlayer(bool keepView)
{
    // Both timers and the pending later seek are cancelled first, so no refresh or seek reaches
    // the stopped player.
    invalidateTimerPrg();
    m_fullScreen->invalidateTimerDeactive();
    m_timerLaterSeek.stop();
    m_laterSeekPlayer = nullptr;
    // keepView leaves the player's view in the box. A restart then does not flash the stopped
    // view.
    if (!keepView)
        m_boxPlayer->setContentView(_playerStopedView);
    if (pMediaPlayer)
        pMediaPlayer->stopPlayer();
    lblCurTime->clear();
    // The full-screen texts go with their slider, which goes back to 0.
    lblCurTimeFull->clear();
    lblCurTimeLeftFull->clear();
    for (ProgressSliderView* slider : {prgPlay, prgPlayFull}) {
        slider->setDCurValue(0);
        slider->setEnabled(false);
    }
    refreshPlayBtnState();
}

void MainPreviewCtl::tableViewSelectionDidChange()
{
    // A new selection changes the preview only while one is playing or paused.
    if (!isRunning())
        return;
    // Stopping with the view kept, then playing the new selection, switches items without showing
    // the stopped view.
    stopPlayer(true);
    _pMedia = m_owner->selectedItem();
    playMedia(_pMedia);
}

void MainPreviewCtl::mediaListChanged(bool hasItems)
{
    // With an empty list, the play and full-screen buttons go disabled and the preview stops.
    btnPlayPause->setEnabled(hasItems);
    btnFullscreen->setEnabled(hasItems);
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
    // The end test runs before the sliders move, so a finished preview is stopped rather than
    // shown past its end.
    if (bPlayFinished()) {
        stopPlayer(false);
        return;
    }
    // Player time minus the range's start. At 25 s into a file whose range starts at 10 s, the
    // slider reads 15.
    setSliders(p->currentPlaybackTime() - _pMedia->dTrimStart());
    refreshSliderWithTime();
    refreshSnapshotState();
}

void MainPreviewCtl::setSliders(double value)
{
    prgPlay->setDCurValue(value);
    // The full-screen slider is moved only while full screen is shown.
    if (isInFullscreenMode())
        prgPlayFull->setDCurValue(value);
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
    // With a start of 10 s and a length of 60 s, the end is 70 s, so the preview counts as
    // finished past 69 s.
    return p->currentPlaybackTime() > end - kEndMargin;
}

void MainPreviewCtl::refreshSliderWithTime(double /*unused*/)
{
    // Both texts read the bar slider's value and the kept length. The bar shows "current/total",
    // while full screen shows the two parts apart.
    const QString current = GlobalFun::getTimeStringBySecond(prgPlay->dCurValue());
    const QString total = GlobalFun::getTimeStringBySecond(_pMedia ? _pMedia->dTrimLength() : 0.0);
    lblCurTime->setText(QStringLiteral("%1/%2").arg(current, total));
    if (isInFullscreenMode()) {
        lblCurTimeFull->setText(current);
        lblCurTimeLeftFull->setText(total);
    }
}

// ---- Slider drags ---------------------------------------------------------------------------

// Both sliders follow the one dragged, so the time texts read its value.
void MainPreviewCtl::sliderViewBeginDragAt(BaseSliderView* slider, double value)
{
    (void)slider;
    setSliders(value);
    qCDebug(lcPreview, "start drag at:%f", prgPlay->dCurValue());
    // The refresh timer stops during a drag so it cannot move the sliders back to the player's
    // time.
    invalidateTimerPrg();
    refreshSliderWithTime();
    // A playing preview is paused for the drag. sliderViewEndDragAt starts it again.
    if (isPlaying())
        togglePlayDown();
}

void MainPreviewCtl::sliderViewDidChangeValue(BaseSliderView* slider, double value)
{
    (void)slider;
    setSliders(value);
    qCDebug(lcPreview, "change value:%f", value);
    const std::clock_t now = std::clock();
    // During a drag the texts are redrawn only after kDragRefreshTicks processor-clock ticks have
    // passed since the last redraw.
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
    // The slider value is turned back into file time by adding the range's start.
    p->seekto(_pMedia->dTrimStart() + value);
    // A paused player starts playing after the seek, so the preview plays on from the drop point.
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
    // Wraps around. With 5 items, row 0 goes to row 4, and a row of -1 also goes to the last item.
    m_owner->selectMediaAtIndex(row <= 0 ? count - 1 : row - 1);
}

void MainPreviewCtl::playerWndNextDown()
{
    const int count = m_owner->mediasCount();
    const KTMediaPtr selected = m_owner->selectedItem();
    if (count == 0 || !selected)
        return;
    const int row = m_owner->indexOfMedia(selected);
    // Wraps around. With 5 items, row 4 goes to row 0, and a row of -1 gives row 0.
    m_owner->selectMediaAtIndex(row >= count - 1 ? 0 : row + 1);
}

void MainPreviewCtl::setPlayerVolume(double volume)
{
    if (MVPlayer* p = player())
        p->setVolume(volume);
}

void MainPreviewCtl::minVolumeDown()
{
    // The blocker keeps setValue from reaching volSliderDown, so the player gets the volume only
    // once.
    const QSignalBlocker quiet(_slideVolume);
    _slideVolume->setValue(0);
    setPlayerVolume(0.0);
}

void MainPreviewCtl::maxVolumeDown()
{
    const QSignalBlocker quiet(_slideVolume);
    _slideVolume->setValue(int(kFullVolume));
    setPlayerVolume(kFullVolume);
}

void MainPreviewCtl::volSliderDown()
{
    setPlayerVolume(_slideVolume->value());
}

// ---- Snapshot -------------------------------------------------------------------------------------------

QString MainPreviewCtl::snapShotDown()
{
    // Returns the saved path, or an empty string when no snapshot could be taken, named or
    // written.
    if (!canTakeSnapshot())
        return QString();
    // Named after the frame written, not the slider, which moves once a
    // second: seconds from the kept range's start, to the nearest second.
    const double frameTime = std::max(0.0, pMediaPlayer->curDisplayingImageTime() - _pMedia->dTrimStart());
    // A frame at 12.6 s in a range starting at 10 s is named for second 3.
    const QString name = SnapShotWriter::snapshotFileName(_pMedia->strOutFileName(), std::round(frameTime));
    if (name.isEmpty())
        return QString();
    const QByteArray jpeg = pMediaPlayer->curDisplayingImageData();
    const QString path = QDir(SnapShotWriter::snapshotFolder()).filePath(name);
    if (!SnapShotWriter::writeSnapshot(path, jpeg))
        return QString();
    // When the workspace cannot show the file, an alert gives its path instead. Without an alert
    // service the path is only logged.
    const bool shown = m_workspace && m_workspace->selectFile(path);
    if (!shown) {
        if (AlertPresenter* alerts = m_owner->services().alerts)
            alerts->present(m_owner, {tr("The snapshot was saved."),
                                      tr("No file manager could show it. It is %1").arg(QDir::toNativeSeparators(path)),
                                      QString(), {tr("OK")}});
        else
            qCWarning(lcPreview) << "snapshot saved as" << path;
    }
    return path;
}
