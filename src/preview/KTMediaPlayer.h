#pragma once

#include "DisplayedPicture.h"
#include "KTMedia.h"
#include "PlayerViewCropDelegate.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class KTAudioPlayView;
class KTPlayerActionView;
class KTVideoPlayView;
class MVPlayer;
class P_PlayerViewAction;

// Puts one item on screen: a player made afresh for every item, and one view
// of each kind (audio only, video), each made the first time an item of its
// kind is shown and kept for later items. The owner embeds playerView() and
// drives playback through player(). Main thread only.
//
// The item keeps its crop in source pixels (origin top-left); the video view
// works in the displayed picture (origin bottom-left). Rectangles are
// converted here, where they are handed over, with the item's sample aspect
// ratio: the crop delegate hears of source pixels, origin bottom-left.
//
// The views belong to this object, unless a window that embeds one is
// destroyed first and takes it along; a view found gone is made anew.
class KTMediaPlayer {
public:
    using PlayerFactory = std::function<std::unique_ptr<MVPlayer>()>;

    // Players come from the factory (a plain MVPlayer when none is given).
    explicit KTMediaPlayer(PlayerFactory factory = {});
    // Stops the player and deletes the views it still has (at once: do not
    // drop the player from inside one of its views' own event handlers).
    ~KTMediaPlayer();

    // Shows the item: a new player loaded with it, the view of its kind
    // configured and made current. A null item only stops the player. The
    // same item shown again keeps a crop drag under way in the video view.
    void flushPlayerWithMedia(const KTMediaPtr& item);

    // The view of the kind of the last item shown; none before the first.
    KTPlayerActionView* playerView() const;
    MVPlayer* player() const { return _player.get(); }
    KTVideoPlayView* videoPlayView() const { return _videoPlayView; }
    KTAudioPlayView* audioPlayView() const { return _audioPlayView; }

    KTMediaPtr curMedia() const { return m_curMedia; }
    void setCurMedia(const KTMediaPtr& item) { m_curMedia = item; }
    // Stores the item only.
    void setPlayerWithMedia(const KTMediaPtr& item) { setCurMedia(item); }

    // 0 preview, 1 edit: sent to the view of the current kind and kept for
    // every later flush, also to a video view made later.
    void setPlayerMode(int mode);
    int playerMode() const { return eumPlayMode; }

    // Fits a new crop rectangle for the type (0-3) and stores the type in
    // the item.
    void setCropMode(int type);
    // Keeps the view's rectangle; stores the type in the item.
    void setCropModeNoFit(int type);
    // A rectangle in source pixels, origin bottom-left, like the delegate's.
    void setCropRect(const QRectF& sourceRect);

    // Only while the current item is video; otherwise nothing changes.
    void setCropDelegate(PlayerViewCropDelegate* delegate);
    void setPreviewDelegate(P_PlayerViewAction* delegate);

    // The video view's current frame, whatever item is shown now; none
    // without a video view.
    QImage curDisplayingImage() const;
    QByteArray curDisplayingImageData() const;
    // The same frame, to be made into an image off the main thread.
    DisplayedPicture curDisplayedPicture() const;
    // Where that frame stands on the source's time line, in seconds.
    double curDisplayingImageTime() const;
    // The time (source time line) of the picture on screen when it is one of
    // the current video item's, put there by that item's own player; none
    // for an audio item or before the item's first picture.
    std::optional<double> shownPictureTime() const;

    // Stops the player, then releases each view there is.
    void stopPlayer();
    // Asks the view of the current kind to redraw.
    void forceDisplay();

    KTMediaPlayer(const KTMediaPlayer&) = delete;
    KTMediaPlayer& operator=(const KTMediaPlayer&) = delete;

private:
    // Stands between the video view and the real crop delegate, turning the
    // displayed picture's pixels into the item's source pixels.
    class CropDelegateBridge : public PlayerViewCropDelegate {
    public:
        explicit CropDelegateBridge(KTMediaPlayer* owner)
            : m_owner(owner)
        {
        }
        void playerViewDidChangeCropArea(const QRectF& rect) override;
        PlayerViewCropDelegate* target = nullptr;

    private:
        KTMediaPlayer* m_owner;
    };

    bool currentIsAudio() const;
    // The view for the current item's kind, when it has been made.
    KTPlayerActionView* viewOfCurrentKind() const;
    std::unique_ptr<MVPlayer> makePlayer() const;

    PlayerFactory m_factory;
    QPointer<KTPlayerActionView> viewCurrent;
    int eumPlayMode = 0;
    KTMediaPtr m_curMedia;
    std::unique_ptr<MVPlayer> _player;
    QPointer<KTVideoPlayView> _videoPlayView;
    QPointer<KTAudioPlayView> _audioPlayView;
    CropDelegateBridge m_cropBridge{this};
};
