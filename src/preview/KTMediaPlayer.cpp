/*
 * Shows one media item at a time. flushPlayerWithMedia replaces the player with a new one from the
 * factory, loads the item into it, and points the audio or video view at it, making that view the
 * first time it is needed. Crop rectangles pass through PlayerCropUnits in both directions. On the
 * way in they go from the item to the video view. On the way out they go through
 * CropDelegateBridge, which reports the view's changes to the real delegate. The views are held by
 * QPointer, so a view destroyed with its window reads as null and is made anew on the next flush
 * of its kind.
 */
#include "KTMediaPlayer.h"

#include "KTAudioPlayView.h"
#include "KTVideoPlayView.h"
#include "MVPlayer.h"
#include "PlayerCropUnits.h"

#include <QFileInfo>

namespace {

// The size a view is made with; the window that embeds it sets its own.
constexpr QSize kNewViewSize(640, 480);
// Volume handed to every new player before it loads its item.
constexpr double kFullVolume = 128.0;

} // namespace

KTMediaPlayer::KTMediaPlayer(PlayerFactory factory)
    : m_factory(std::move(factory))
{
}

// Releases in a fixed order: the item, then the player's refresh timer before the player itself,
// then each view that still exists.
KTMediaPlayer::~KTMediaPlayer()
{
    m_curMedia.reset();
    if (_player) {
        _player->stopRefreshTimer();
        _player.reset();
    }
    if (_videoPlayView) {
        // Cutting the view off from m_cropBridge first means nothing the view does while being
        // released can call back into this object, which is being destroyed.
        _videoPlayView->setCropDelegate(nullptr);
        _videoPlayView->releasePlayer();
        // QPointer only watches the view, so the view is deleted here explicitly; a view already
        // taken down by its window reads as null and is skipped.
        delete _videoPlayView.data();
    }
    if (_audioPlayView) {
        _audioPlayView->releasePlayer();
        delete _audioPlayView.data();
    }
}

// An empty factory and a factory that returns null both fall back to a plain MVPlayer, so a
// flushed non-null item always has a player.
std::unique_ptr<MVPlayer> KTMediaPlayer::makePlayer() const
{
    if (m_factory)
        if (auto player = m_factory())
            return player;
    return std::make_unique<MVPlayer>();
}

// Every media type other than video counts as audio; with no item this is false, so the video view
// is chosen.
bool KTMediaPlayer::currentIsAudio() const
{
    return m_curMedia && m_curMedia->eumMediaType() != MVMediaTypeVideo;
}

// May be null when the view of that kind was never made or was destroyed with its window.
KTPlayerActionView* KTMediaPlayer::viewOfCurrentKind() const
{
    if (currentIsAudio())
        return _audioPlayView;
    return _videoPlayView;
}

// This is the view of the last flushed item, which can differ from viewOfCurrentKind() after
// setCurMedia alone changed the item.
KTPlayerActionView* KTMediaPlayer::playerView() const
{
    return viewCurrent;
}

void KTMediaPlayer::flushPlayerWithMedia(const KTMediaPtr& item)
{
    // Compared by pointer, and before setCurMedia overwrites m_curMedia, so only the very same
    // item object counts as shown again.
    const bool sameItem = item && item == m_curMedia;
    setCurMedia(item);
    // The old player is stopped and destroyed before the new one is made; the views get the new
    // pointer through setMvPlayer below.
    if (_player) {
        _player->stop();
        _player.reset();
    }
    if (!item)
        return;
    _player = makePlayer();
    _player->setVolume(kFullVolume);
    _player->flushWithItem(item);

    if (item->eumMediaType() != MVMediaTypeVideo) {
        if (!_audioPlayView) {
            _audioPlayView = new KTAudioPlayView;
            _audioPlayView->setObjectName(QStringLiteral("audioPlayView"));
            _audioPlayView->resize(kNewViewSize);
        }
        _audioPlayView->setMvPlayer(_player.get());
        viewCurrent = _audioPlayView.data();
        // Only the file name is shown, for example "a.mp3" for a path ending in "/clips/a.mp3".
        _audioPlayView->setDicAudioInfo({{QStringLiteral("Title"), QFileInfo(item->filePath()).fileName()}});
        _player->showAudio();
        return;
    }

    if (!_videoPlayView) {
        _videoPlayView = new KTVideoPlayView;
        _videoPlayView->setObjectName(QStringLiteral("videoPlayView"));
        _videoPlayView->resize(kNewViewSize);
    }
    KTVideoPlayView* view = _videoPlayView;
    view->setDisplay_aspect_ratio(item->display_aspect_ratio());
    view->setMvPlayer(_player.get());
    viewCurrent = view;
    // Reapplies the stored mode, so a video view made after setPlayerMode still gets it. In mode 0
    // this drops the view's crop type, which is why the crop is set after it.
    view->setPlayerMode(eumPlayMode);
    _player->showVideo();

    // The item's crop is converted to displayed-picture pixels; a null result means the item has
    // no crop.
    const QRectF shown =
        PlayerCropUnits::displayedFromSource(item->rcCroped(), item->sample_aspect_ratio(), item->pixHeight());
    // The same item again (played from the start) under a crop drag: the
    // rectangle being drawn is newer than the item's and stays with the tool.
    if (!(sameItem && view->isCropDragging())) {
        // With no crop the view goes to crop type 0. Otherwise the NoFit variant puts the tool on
        // the converted rectangle instead of fitting a new one.
        if (shown.isNull()) {
            view->setCropRect(QRectF());
            view->setCropMode(0);
        } else {
            view->setCropRect(shown);
            view->setCropModeNoFit(item->eumCropType());
        }
    }
    // Set last: setImgSize refits through updateAspectRatio, which takes the crop rectangle set
    // just above into account.
    view->setImgSize(QSizeF(item->pixWidth(), item->pixHeight()));
    view->setWaterMarkOverlay(WaterMarkOverlay::ofMedia(*item));
}

// The mode is stored even when no view exists yet; qobject_cast picks the concrete view type that
// has setPlayerMode.
void KTMediaPlayer::setPlayerMode(int mode)
{
    if (KTPlayerActionView* view = viewOfCurrentKind()) {
        if (auto* video = qobject_cast<KTVideoPlayView*>(view))
            video->setPlayerMode(mode);
        else if (auto* audio = qobject_cast<KTAudioPlayView*>(view))
            audio->setPlayerMode(mode);
    }
    eumPlayMode = mode;
}

// The video view is changed even when the current item is audio; the item records the type either
// way.
void KTMediaPlayer::setCropMode(int type)
{
    if (_videoPlayView)
        _videoPlayView->setCropMode(type);
    if (m_curMedia)
        m_curMedia->setEumCropType(type);
}

void KTMediaPlayer::setCropModeNoFit(int type)
{
    if (_videoPlayView)
        _videoPlayView->setCropModeNoFit(type);
    if (m_curMedia)
        m_curMedia->setEumCropType(type);
}

// Input is in source pixels with a bottom-left origin. It is flipped to top-left: with height
// 1080, y 100 and height 200, the top-left y is 1080-100-200 = 780.
void KTMediaPlayer::setCropRect(const QRectF& sourceRect)
{
    if (!_videoPlayView)
        return;
    // The delegate's rectangle, turned back to the item's top-left origin so
    // one conversion serves both.
    QRectF shown;
    if (m_curMedia) {
        const int h = m_curMedia->pixHeight();
        const QRectF topLeft(sourceRect.x(), h - sourceRect.y() - sourceRect.height(), sourceRect.width(),
                             sourceRect.height());
        shown = PlayerCropUnits::displayedFromSource(topLeft, m_curMedia->sample_aspect_ratio(), h);
    }
    // Without an item the view gets a null rectangle, which it stores as no crop.
    _videoPlayView->setCropRect(shown);
}

// The view only ever sees the bridge, never the real delegate, so every report passes through the
// conversion in playerViewDidChangeCropArea.
void KTMediaPlayer::setCropDelegate(PlayerViewCropDelegate* delegate)
{
    if (!m_curMedia || currentIsAudio() || !_videoPlayView)
        return;
    m_cropBridge.target = delegate;
    _videoPlayView->setCropDelegate(delegate ? &m_cropBridge : nullptr);
}

// Converts the view's displayed-picture rectangle back to source pixels, using the item's sample
// aspect ratio and pixel width.
void KTMediaPlayer::CropDelegateBridge::playerViewDidChangeCropArea(const QRectF& rect)
{
    if (!target)
        return;
    const KTMediaPtr item = m_owner->curMedia();
    if (!item) {
        // With no item the delegate is still told, with a null rectangle.
        target->playerViewDidChangeCropAreaOfMedia(item, QRectF());
        return;
    }
    target->playerViewDidChangeCropAreaOfMedia(
        item, PlayerCropUnits::sourceFromDisplayed(rect, item->sample_aspect_ratio(), item->pixWidth()));
}

void KTMediaPlayer::setPreviewDelegate(P_PlayerViewAction* delegate)
{
    if (KTPlayerActionView* view = viewOfCurrentKind())
        view->setActionDelegate(delegate);
}

// These snapshot getters read the video view whatever kind of item is current, so after an audio
// item they return the last video frame.
QImage KTMediaPlayer::curDisplayingImage() const
{
    return _videoPlayView ? _videoPlayView->curDisplayingImage() : QImage();
}

QByteArray KTMediaPlayer::curDisplayingImageData() const
{
    return _videoPlayView ? _videoPlayView->curDisplayingImageData() : QByteArray();
}

DisplayedPicture KTMediaPlayer::curDisplayedPicture() const
{
    return _videoPlayView ? _videoPlayView->displayedPicture() : DisplayedPicture();
}

double KTMediaPlayer::curDisplayingImageTime() const
{
    return _videoPlayView ? _videoPlayView->currentFramePts() : 0.0;
}

std::optional<double> KTMediaPlayer::shownPictureTime() const
{
    const KTVideoPlayView* video = _videoPlayView;
    // Every condition must hold: a video item, its view still current, bound to this very player,
    // and holding a frame received since its last flushDisplay.
    if (!_player || currentIsAudio() || !video || viewCurrent != video || video->mvPlayer() != _player.get()
        || !video->hasFrame)
        return std::nullopt;
    return video->currentFramePts();
}

// The player object is kept; only flushPlayerWithMedia replaces it.
void KTMediaPlayer::stopPlayer()
{
    if (_player)
        _player->stop();
    if (_videoPlayView)
        _videoPlayView->releasePlayer();
    if (_audioPlayView)
        _audioPlayView->releasePlayer();
}

void KTMediaPlayer::forceDisplay()
{
    if (KTPlayerActionView* view = viewOfCurrentKind())
        view->update();
}
