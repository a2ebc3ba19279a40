#pragma once

#include "KTMedia.h"

#include <QString>

#include <functional>

class KTMediaPlayer;
class QObject;

// The snapshot of the preview: whether the picture on screen may be taken
// (one of the playing item's, shown by its own player, not one left over
// from an item shown before) and the taking of it into the snapshot folder.
class PreviewSnapshot {
public:
    // A preview is about to start in the player: the picture its video view
    // holds now belongs to what was shown before.
    void previewStarting(const KTMediaPlayer& mediaPlayer);

    // The picture on screen is one of the running video item's.
    bool canTake(const KTMediaPlayer* mediaPlayer, const KTMediaPtr& item) const;

    // Writes the picture on screen as a JPEG named after the item and the
    // frame's time (seconds from the kept range's start). The picture is
    // made and written off the main thread, snapshots in the order taken;
    // then done is called on the main thread with the path and whether it
    // was written, unless context has gone. Returns the path, or empty when
    // there is no name to write under (done is not called then).
    using Done = std::function<void(const QString& path, bool written)>;
    QString take(KTMediaPlayer& mediaPlayer, const KTMediaPtr& item, QObject* context, Done done) const;

private:
    qint64 m_staleFrameKey = 0;
};
