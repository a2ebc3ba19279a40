#pragma once

#include "KTMedia.h"

#include <QString>

class KTMediaPlayer;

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
    // frame's time (seconds from the kept range's start); the path, or empty
    // when nothing was written.
    QString take(KTMediaPlayer& mediaPlayer, const KTMediaPtr& item) const;

private:
    qint64 m_staleFrameKey = 0;
};
