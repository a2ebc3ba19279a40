#pragma once

#include <QImage>
#include <QString>

class QMimeData;

// Reads the pictures given for a watermark: local files and in-memory
// images only (nothing is fetched), with a cap on the picture's sides and on
// the memory decoding may take, so that a huge or broken picture gives a null
// image instead of filling memory.
class WMPictureReader {
public:
    // Longest side accepted, in pixels.
    static constexpr int kMaxSide = 8192;
    // Most memory one decoded picture may take, in megabytes.
    static constexpr int kAllocationLimitMB = 256;

    static QImage readFile(const QString& path);
    // A dropped picture: the first local file among the URLs, else an image
    // carried in memory. Anything else (remote links, text) gives none.
    static QImage readDropped(const QMimeData* data);
    // Whether the drag carries something readDropped looks at.
    static bool canRead(const QMimeData* data);

private:
    static bool sizeAccepted(const QSize& size);
};
