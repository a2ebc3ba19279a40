#include "PreviewSnapshot.h"

#include "DisplayedPicture.h"
#include "GlobalFun.h"
#include "KTAudioPlayView.h"
#include "KTMediaPlayer.h"
#include "KTVideoPlayView.h"
#include "MVPlayer.h"
#include "SnapShotWriter.h"

#include <QDir>

#include <algorithm>

void PreviewSnapshot::previewStarting(const KTMediaPlayer& mediaPlayer)
{
    KTVideoPlayView* video = mediaPlayer.videoPlayView();
    m_staleFrameKey = video && !video->currentFrame().isNull() ? video->currentFrame().cacheKey() : 0;
}

bool PreviewSnapshot::canTake(const KTMediaPlayer* mediaPlayer, const KTMediaPtr& item) const
{
    if (!mediaPlayer || !item || item->eumMediaType() != MVMediaTypeVideo)
        return false;
    // The picture must be one of the playing item, shown by its own player:
    // the video view keeps the last picture of whatever it showed before.
    KTVideoPlayView* video = mediaPlayer->videoPlayView();
    if (mediaPlayer->curMedia() != item || !video || mediaPlayer->playerView() != video)
        return false;
    if (video->mvPlayer() != mediaPlayer->player() || !video->hasFrame)
        return false;
    const QImage frame = video->currentFrame();
    return !frame.isNull() && frame.cacheKey() != m_staleFrameKey;
}

QString PreviewSnapshot::take(KTMediaPlayer& mediaPlayer, const KTMediaPtr& item, QObject* context, Done done) const
{
    // Named after the frame written, not the slider, which moves once a
    // second: seconds from the kept range's start, in whole seconds as the
    // time labels show them (a frame at 0.8 s is 00:00:00).
    const double frameTime = std::max(0.0, mediaPlayer.curDisplayingImageTime() - item->dTrimStart());
    const QString name = SnapShotWriter::snapshotFileName(item->strOutFileName(), frameTime);
    if (name.isEmpty())
        return QString();
    const QString path = QDir(SnapShotWriter::snapshotFolder()).filePath(name);
    // Converting a large picture whole and encoding it takes long (an 8K
    // picture about a second): none of it on the main thread.
    const DisplayedPicture picture = mediaPlayer.curDisplayedPicture();
    DisplayedPicture::offThread<bool>(
        context,
        [picture, path] {
            const QImage image = picture.image();
            return !image.isNull()
                && SnapShotWriter::writeSnapshot(path,
                                                 GlobalFun::imageDataRepresentationOfType(image, QStringLiteral("jpg")));
        },
        [path, done = std::move(done)](bool written) {
            if (done)
                done(path, written);
        });
    return path;
}
