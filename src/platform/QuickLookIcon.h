#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The icon of a media file as the file manager would show it: its embedded
// cover art (read with libavformat), else the icon theme's audio icon, else
// our bundled audio icon. Uses no GUI-thread objects, so any thread may ask.
class QuickLookIcon {
public:
    QuickLookIcon() = delete;

    // A picture of exactly `size` (the cover or icon fitted inside it, keeping
    // its proportions, centred on transparency); null for an empty path or a
    // path that is not a regular file. asIcon is accepted for callers that
    // name it and changes nothing.
    static QImage imageWithPreviewOfFileAtPath(const QString& path, const QSize& size = QSize(128, 128),
                                               bool asIcon = true);

    // The embedded cover picture of a media file at its own size; null when it
    // has none or cannot be read.
    static QImage embeddedCoverArt(const QString& path);

    // The picture used for files without cover art (theme icon, else ours).
    static QImage fallbackAudioIcon();
    // The picture for a video file without a thumbnail (theme icon, else ours).
    static QImage fallbackVideoIcon();
};
