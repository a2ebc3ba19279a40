/*
 * Runs the edit sheet over the main window's shared media list, showing one item at a time. Every
 * show goes through flushWithSelIndexOfMedias. It records the row in iLastSelIndex, moves the
 * list's selection, and lays the item's ranges onto the split slider and time fields. It then
 * hands the item to flushPlayerWithMedia, which makes the player on first use and arms a
 * single-shot timer whose laterSeekPlayer starts playback at the kept start. While playing, a
 * repeating timer carries the player's time back to the slider and replays the part once it
 * finishes. Closing destroys the player and sets iLastSelIndex to -1, which also leaves the list
 * handlers idle until the next show.
 */
#include "TCRWndController.h"

#include "FieldFocus.h"
#include "GlobalFun.h"
#include "KTAudioPlayView.h"
#include "KTMediaPlayer.h"
#include "KTPlayerActionView.h"
#include "KTVideoPlayView.h"
#include "ListSteps.h"
#include "MVImageButton.h"
#include "MVPlayer.h"
#include "MainWndController.h"
#include "MediaListModel.h"
#include "PlayerBoxView.h"
#include "SplitSliderView.h"
#include "TCRCropWaterMarkCtl.h"
#include "TCRItemEdits.h"

#include <QLabel>
#include <QListView>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSlider>

// Defined here and declared in the trimming code; debug and info messages stay off unless Qt's
// logging rules enable them.
Q_LOGGING_CATEGORY(lcTCR, "velmo.tcr", QtWarningMsg)

namespace {

// Period of the repeating refresh, so the slider follows the player twice a second.
constexpr int kRefreshMs = 500;
// Delay from a show to laterSeekPlayer; each show restarts it, so of shows coming quicker than
// this only the last one starts playing.
constexpr int kLaterSeekMs = 200;
// Processor-clock ticks between two handled drag updates.
constexpr std::clock_t kDragTicks = 5000;

} // namespace

// The delegate is dereferenced here, so it must be non-null at construction; later uses go through
// the QPointer and check it. The crop controller's quit check reads m_isQuitting each time, so a
// check set afterwards with setQuittingCheck still reaches it.
TCRWndController::TCRWndController(MainWndController* delegate, QWidget* parent)
    : QDialog(parent)
    , m_delegate(delegate)
    , aryMedias(delegate->aryMedias())
    , m_cropWaterMarkCtl(new TCRCropWaterMarkCtl(
          {delegate->services().chooser, [this] { return m_isQuitting && m_isQuitting(); }}, this))
{
    setObjectName(QStringLiteral("wndTCR"));
    setWindowTitle(tr("Edit"));
    setWindowModality(Qt::WindowModal);
    // The layout takes the crop and watermark views, so the controller built in the initialiser
    // list must exist already; the header declares m_cropWaterMarkCtl before w, which fixes that
    // order.
    w = TCRWindowLayout::build(this, m_cropWaterMarkCtl->cropView(), m_cropWaterMarkCtl->waterMarkView());

    w.tbView->setModel(aryMedias);
    // A view has a selection model only once it has a model, so this connect must follow setModel.
    connect(w.tbView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TCRWndController::tableViewSelectionDidChange);
    // The shown item is followed by identity: rows may come and go under it.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(aryMedias, signal, this, &TCRWndController::mediaRowsChanged);
    // Moves, resets and layout changes can also shift the shown item's row, so they take the same
    // path.
    connect(aryMedias, &QAbstractItemModel::rowsMoved, this, &TCRWndController::mediaRowsChanged);
    connect(aryMedias, &QAbstractItemModel::modelReset, this, &TCRWndController::mediaRowsChanged);
    connect(aryMedias, &QAbstractItemModel::layoutChanged, this, &TCRWndController::mediaRowsChanged);

    w.viewSplit->setDelegate(this);
    for (VLTimeEditView* view : {w.timeViewStartTime, w.timeViewEndTime, w.timeViewSplitPoint}) {
        view->setDelegate(this);
        view->setAlertPresenter(delegate->services().alerts);
    }
    // The split point field only mirrors the position and the trimmed length only reports the
    // band; with no delegate the length field never reaches the validity or change callbacks.
    w.timeViewSplitPoint->setEditable(false);
    w.timeViewTrimedLength->setEditable(false);
    w.timeViewTrimedLength->setDelegate(nullptr);

    connect(w.btnPlay, &QAbstractButton::clicked, this, &TCRWndController::togglePlayDown);
    connect(w.btnPrev, &QAbstractButton::clicked, this, &TCRWndController::prevDown);
    connect(w.btnNext, &QAbstractButton::clicked, this, &TCRWndController::nextDown);
    connect(w.btnSplit, &QAbstractButton::clicked, this, &TCRWndController::splitDown);
    connect(w.btnTrimReset, &QAbstractButton::clicked, this, &TCRWndController::trimResetDown);
    connect(w.btnJumpStart, &QAbstractButton::clicked, this, &TCRWndController::jumpStartClicked);
    connect(w.btnJumpEnd, &QAbstractButton::clicked, this, &TCRWndController::jumpEndClicked);
    connect(w.btnDone, &QAbstractButton::clicked, this, &TCRWndController::doneDown);
    connect(w.sliderVolume, &QSlider::valueChanged, this, &TCRWndController::volumeSettingDown);
    // Every way the sheet ends (Done, Esc, a close, the application's quit).
    connect(this, &QDialog::finished, this, &TCRWndController::windowWillClose);

    m_timerSlider.setInterval(kRefreshMs);
    connect(&m_timerSlider, &QTimer::timeout, this, &TCRWndController::refreshSliderTimer);
    // Starting a running single-shot QTimer restarts its countdown.
    m_timerLaterSeek.setSingleShot(true);
    m_timerLaterSeek.setInterval(kLaterSeekMs);
    connect(&m_timerLaterSeek, &QTimer::timeout, this, &TCRWndController::laterSeekPlayer);

    m_cropWaterMarkCtl->loadSetup();
}

TCRWndController::~TCRWndController()
{
    // Timers and delegates are cut first, so no timeout or view callback reaches an object being
    // destroyed; the crop controller lets go of the player before the player is freed.
    m_timerSlider.stop();
    m_timerLaterSeek.stop();
    w.viewSplit->setDelegate(nullptr);
    for (VLTimeEditView* view : {w.timeViewStartTime, w.timeViewEndTime, w.timeViewSplitPoint})
        view->setDelegate(nullptr);
    m_cropWaterMarkCtl->setMediaPlayer(nullptr);
    // The player's views go before the box that shows them.
    pMediaPlayer.reset();
}

MVPlayer* TCRWndController::player() const
{
    return pMediaPlayer ? pMediaPlayer->player() : nullptr;
}

int TCRWndController::tbSelectedRow() const
{
    const QModelIndexList rows = w.tbView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// ---- Showing an item ---------------------------------------------------------------------

void TCRWndController::flushWithSelIndexOfMedias(int index, ShowReason why)
{
    qCDebug(lcTCR, "flush with index:%d", index);
    const int count = aryMedias->mediasCount();
    // Out-of-range rows are ignored. So is a Choice of the row already shown: the selection change
    // made below comes back through tableViewSelectionDidChange as such a Choice and stops here.
    if (index < 0 || index >= count || (index == iLastSelIndex && why == ShowReason::Choice)) {
        qCDebug(lcTCR, "select the same...");
        return;
    }
    // Recorded before the selection moves, so that the echo already sees this row.
    iLastSelIndex = index;
    const KTMediaPtr m = aryMedias->mediaAt(index);
    w.lblMediaTitle->setText(m->strOutFileName());

    // A replay shows the same item, its ranges unchanged: it leaves alone
    // what the user may be doing meanwhile (scrolling the list, typing a time).
    const bool replay = why == ShowReason::Replay;
    const QModelIndex row = aryMedias->index(index, 0);
    // ClearAndSelect leaves this row as the only selection and makes it current.
    w.tbView->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    if (!replay)
        w.tbView->scrollTo(row);
    w.btnPrev->setEnabled(count >= 2);
    w.btnNext->setEnabled(count >= 2);

    const TCRTimeLine::PartView v = TCRTimeLine::partView(TCRItemEdits::rangesOf(*m));
    w.viewSplit->setDMinValue(0);
    w.viewSplit->setDLength(v.sliderLength);
    w.viewSplit->setSelection(v.bandStart, v.bandLength);
    // The position starts at the band's start, where the player is then sent.
    w.viewSplit->setDCurValue(v.bandStart);
    // A start or end the user is typing stays as typed, cursor and all,
    // until their edit ends.
    if (!(replay && userIsInField(w.timeViewStartTime)))
        w.timeViewStartTime->flushWithSeconds(v.startView);
    if (!(replay && userIsInField(w.timeViewEndTime)))
        w.timeViewEndTime->flushWithSeconds(v.endView);
    w.timeViewTrimedLength->flushWithSeconds(v.keptLength);

    flushPlayerWithMedia(m);
    // The slider counts in part time; toSource turns the position into the item's source time for
    // the player.
    seekPlayer(TCRTimeLine::toSource(TCRItemEdits::rangesOf(*m), w.viewSplit->dCurValue()));
}

// The player is made once per opening, from the main window's factory, or from a default one once
// the main window is gone; windowWillClose destroys it.
void TCRWndController::flushPlayerWithMedia(const KTMediaPtr& m)
{
    if (!m)
        return;
    if (!pMediaPlayer) {
        pMediaPlayer = std::make_unique<KTMediaPlayer>(m_delegate ? m_delegate->services().playerFactory
                                                                  : KTMediaPlayer::PlayerFactory());
        pMediaPlayer->setPlayerMode(1);
        m_cropWaterMarkCtl->setMediaPlayer(pMediaPlayer.get());
    }
    // True when the same item is shown again (a split's Again or the loop's Replay); the crop
    // controls learn of it when they reload.
    const bool replay = m == m_curMedia;
    m_curMedia = m;
    // The crop controls learn of the item before the player shows it: what
    // the player reports while showing it is about this item.
    m_cropWaterMarkCtl->setCurMedia(m);
    pMediaPlayer->setCropDelegate(m_cropWaterMarkCtl);
    pMediaPlayer->flushPlayerWithMedia(m);
    // The volume control keeps its setting from item to item (it starts full).
    volumeSettingDown();
    KTPlayerActionView* view = pMediaPlayer->playerView();
    // The box's view is swapped only when the player offers a different one, and is sized to the
    // box first.
    if (view && w.boxPlayer->contentView() != view) {
        view->resize(w.boxPlayer->size());
        qCDebug(lcTCR, "TCR switch to diffrent meida player...");
        w.boxPlayer->setContentView(view);
    }
    refreshSliderWithTime();
    pMediaPlayer->setCropDelegate(m_cropWaterMarkCtl);
    m_cropWaterMarkCtl->loadControlsWithMedia(m, replay);
    // Remembered so laterSeekPlayer can tell whether the player is still the one this show armed
    // it for.
    m_laterSeekPlayer = player();
    m_timerLaterSeek.start();
}

// Pauses, then lets togglePlayDown turn the pause into play (Pause images, refresh started), then
// seeks to the kept start in source time.
void TCRWndController::laterSeekPlayer()
{
    // Only for the player it was made for: a close or a newer show drops it.
    const QPointer<MVPlayer> p = player();
    // A close clears both m_curMedia and m_laterSeekPlayer; a destroyed player turns the QPointer
    // null.
    if (!m_curMedia || !p || p != m_laterSeekPlayer)
        return;
    m_laterSeekPlayer = nullptr;
    p->setPlaybackState(MVPlayer::MVPlaybackStatePaused);
    // One that cannot pause has ended or failed: nothing to start.
    if (p->playbackState() != MVPlayer::MVPlaybackStatePaused)
        return;
    togglePlayDown();
    // The seek happens only while p is still alive and still the sheet's player.
    if (p && p == player())
        p->seekto(m_curMedia->dTrimStart());
}

void TCRWndController::seekPlayer(double sourceTime)
{
    if (MVPlayer* p = player())
        p->seekto(sourceTime);
}

void TCRWndController::refreshSliderWithTime()
{
    // A negative position is clamped to 0 before it is shown.
    if (w.viewSplit->dCurValue() < 0)
        w.viewSplit->setDCurValue(0);
    const double value = w.viewSplit->dCurValue();
    w.lblCurTime->setText(QStringLiteral("%1 / %2").arg(GlobalFun::getTimeStringBySecond(value),
                                                          GlobalFun::getTimeStringBySecond(w.viewSplit->dLength())));
    w.timeViewSplitPoint->flushWithSeconds(value);
}

// ---- Playing and the refresh ----------------------------------------------------------------

void TCRWndController::showPlayImages(bool playing)
{
    if (playing)
        w.btnPlay->setImages(QStringLiteral("PauseNormal"), QStringLiteral("PauseHigh"));
    else
        w.btnPlay->setImages(QStringLiteral("PlayNormal"), QStringLiteral("PlayHigh"));
}

void TCRWndController::togglePlayDown()
{
    MVPlayer* p = player();
    if (!p)
        return;
    // Read before toggling: only a paused player counts as now playing; from any other state the
    // button goes back to Play and the refresh stops.
    const int state = p->playbackState();
    p->togglePlayPause();
    const bool nowPlays = state == MVPlayer::MVPlaybackStatePaused;
    showPlayImages(nowPlays);
    if (nowPlays)
        resumeTimerSlider();
    else
        invalidateTimerSlider();
}

void TCRWndController::resumeTimerSlider()
{
    if (!m_timerSlider.isActive())
        m_timerSlider.start();
}

void TCRWndController::invalidateTimerSlider()
{
    m_timerSlider.stop();
}

bool TCRWndController::bPlayFinished() const
{
    const MVPlayer* p = player();
    // False without a player or an item; otherwise TCRTimeLine decides from the ranges, the
    // player's time and its finished flag.
    return p && m_curMedia
        && TCRTimeLine::isPartFinished(TCRItemEdits::rangesOf(*m_curMedia), p->currentPlaybackTime(), p->playbackFinished());
}

void TCRWndController::refreshSliderTimer()
{
    MVPlayer* p = player();
    if (!p || !m_curMedia)
        return;
    // Replay passes the same-row check and rearms laterSeekPlayer, so the part starts again from
    // its kept start; a row of -1, for an item no longer listed, is ignored by the show.
    if (bPlayFinished()) {
        // From the kept start again.
        flushWithSelIndexOfMedias(aryMedias->indexOfMedia(m_curMedia), ShowReason::Replay);
        return;
    }
    w.viewSplit->setDCurValue(TCRTimeLine::toPart(TCRItemEdits::rangesOf(*m_curMedia), p->currentPlaybackTime()));
    refreshSliderWithTime();
}

void TCRWndController::volumeSettingDown()
{
    if (MVPlayer* p = player())
        p->setVolume(w.sliderVolume->value());
}

// ---- The list ---------------------------------------------------------------------------------

void TCRWndController::tableViewSelectionDidChange()
{
    // Only while an item is shown: the view follows the list while closed too.
    if (iLastSelIndex < 0)
        return;
    const int row = tbSelectedRow();
    // An emptied selection gets the shown row back, if that row still exists.
    if (row < 0) {
        // The list keeps one row selected.
        if (iLastSelIndex < aryMedias->mediasCount())
            w.tbView->selectionModel()->select(aryMedias->index(iLastSelIndex, 0), QItemSelectionModel::Select);
        return;
    }
    // The controls belong to the item shown until now.
    m_cropWaterMarkCtl->setCustomWaterMarkImage();
    flushWithSelIndexOfMedias(row);
    // The main window's selection follows the sheet's.
    if (m_delegate)
        m_delegate->selectMediaAtIndex(row);
}

// Keeps iLastSelIndex on the shown item by identity. Example: item shown at row 3, row 1 removed;
// indexOfMedia gives 2, which becomes the recorded row.
void TCRWndController::mediaRowsChanged()
{
    if (!m_curMedia || iLastSelIndex < 0)
        return;
    const int row = aryMedias->indexOfMedia(m_curMedia);
    if (row >= 0) {
        iLastSelIndex = row;
        return;
    }
    // The shown item left the list: show its neighbour, or end with none.
    const int count = aryMedias->mediasCount();
    // When the item itself left, e.g. row 3 of four removed, three remain and min(3, 2) = 2 shows
    // the new last row; with none left the result is -1.
    const int next = std::min(iLastSelIndex, count - 1);
    // Cleared first, so the show that follows is never taken for the row already shown.
    iLastSelIndex = -1;
    // With no row left the sheet is rejected, which emits finished and so runs windowWillClose.
    if (next >= 0)
        flushWithSelIndexOfMedias(next);
    else if (isVisible())
        reject();
}

void TCRWndController::nextDown()
{
    const int count = aryMedias->mediasCount();
    if (count == 0)
        return;
    // Steps from the selected row, else from the last shown one.
    const int row = tbSelectedRow() >= 0 ? tbSelectedRow() : iLastSelIndex;
    flushWithSelIndexOfMedias(ListSteps::next(row, count));
    // Scrolls to the recorded row, which stays the old one when the show was ignored.
    w.tbView->scrollTo(aryMedias->index(iLastSelIndex, 0));
}

void TCRWndController::prevDown()
{
    const int count = aryMedias->mediasCount();
    if (count == 0)
        return;
    const int row = tbSelectedRow() >= 0 ? tbSelectedRow() : iLastSelIndex;
    flushWithSelIndexOfMedias(ListSteps::previous(row, count));
    w.tbView->scrollTo(aryMedias->index(iLastSelIndex, 0));
}

// ---- The position handle ---------------------------------------------------------------------

void TCRWndController::sliderViewBeginDragAt(BaseSliderView*, double)
{
    // The refresh stops during a drag so it does not pull the handle back to the player's time.
    invalidateTimerSlider();
    refreshSliderWithTime();
}

void TCRWndController::sliderViewDidChangeValue(BaseSliderView*, double)
{
    const std::clock_t now = std::clock();
    // Updates within kDragTicks of the last handled one are dropped; the drag's end is always
    // handled.
    if (now - lLastTime < kDragTicks)
        return;
    lLastTime = now;
    refreshSliderWithTime();
}

void TCRWndController::sliderViewEndDragAt(BaseSliderView*, double value)
{
    refreshSliderWithTime();
    resumeTimerSlider();
    // Only the drag's end seeks the player; the refresh resumes whatever the play state.
    if (m_curMedia)
        seekPlayer(TCRTimeLine::toSource(TCRItemEdits::rangesOf(*m_curMedia), value));
}

// ---- Closing -------------------------------------------------------------------------------------

void TCRWndController::doneDown()
{
    m_cropWaterMarkCtl->setCustomWaterMarkImage();
    accept();
}

void TCRWndController::windowWillClose()
{
    // Qt closes every window when the application quits: that close is no
    // answer of the user's, so it stores nothing.
    if (!(m_isQuitting && m_isQuitting()))
        m_cropWaterMarkCtl->storeDefaults();
    qCDebug(lcTCR, "tcr window will close");
    // The pending start is dropped so it cannot start a player that is going away.
    m_timerLaterSeek.stop();
    m_laterSeekPlayer = nullptr;
    // The box gets its empty view before the player that owns the shown view is destroyed.
    w.boxPlayer->setContentView(w.playerEmptyView);
    m_cropWaterMarkCtl->setMediaPlayer(nullptr);
    if (pMediaPlayer) {
        pMediaPlayer->stopPlayer();
        pMediaPlayer.reset();
    }
    m_curMedia.reset();
    // At -1 the next opening's first show is never mistaken for the row already shown, and the
    // list handlers stay idle.
    iLastSelIndex = -1;
    invalidateTimerSlider();
    showPlayImages(false);
}
