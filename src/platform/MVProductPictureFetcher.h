#pragma once

#include "BoundedHttpGet.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>

class QNetworkAccessManager;

// Finds a product's picture: downloaded (held in memory only, never written to
// disk) when the list names a web address, else the bundled picture of that
// name. The pictures come from outside, so the download is capped, and
// decoding refuses pictures that would need more memory than a slide can use.
// Downloads run a few at a time (below Qt's own limit of connections to a
// host), the others wait here, so that each one's time limits count from its
// own start, not from a place in Qt's queue.
class MVProductPictureFetcher : public QObject {
    Q_OBJECT
public:
    enum class Source { Remote, Resource, Refused };
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    // Qt's own cap on what decoding one picture may allocate, in MiB.
    static constexpr int kAllocationLimitMiB = 64;
    static constexpr int kMaxSide = 4096;
    static constexpr const char* kResourceFolder = ":/products";
    static constexpr int kMaxDownloads = 4;

    // resourceFolder: where named pictures are looked up (empty: the bundled ones).
    explicit MVProductPictureFetcher(const QString& resourceFolder = QString(), QObject* parent = nullptr);

    // How a list entry's picture is found: an address beginning with http://
    // or https:// is downloaded; a plain name (letters, digits, '.', '-', '_',
    // not starting with '.') is a bundled picture; anything else is refused.
    static Source classify(const QString& screenshot);

    using Done = std::function<void(const QImage& picture)>;
    // Calls done with the picture, or a null picture when there is none to
    // have (refused, missing, too large, broken): a refused or missing one at
    // once, any other on the event loop. The
    // picture is decoded on a pool thread, never on the caller's; with a
    // valid fitInto it is decoded at the size that fits in it (never larger
    // than it is), which for a JPEG also makes the decoding itself cheaper.
    // Nothing is called after context has gone; a download waiting for its
    // turn is dropped with it.
    void fetch(const QString& screenshot, QObject* context, Done done, const QSize& fitInto = QSize());

    // A picture from bytes in memory, within the limits above, scaled to fit
    // in fitInto when that is valid; null otherwise.
    static QImage decode(const QByteArray& bytes, const QSize& fitInto = QSize());

    void setLimits(const BoundedHttpGet::Limits& limits) { m_limits = limits; }

private:
    // Decodes on a pool thread; done runs on context's thread if it still lives.
    static void decodeLater(const QByteArray& bytes, const QSize& fitInto, QObject* context, Done done);

    struct Download {
        QUrl url;
        QString screenshot;
        QPointer<QObject> context;
        Done done;
        QSize fitInto;
    };
    // Starts waiting downloads while fewer than kMaxDownloads run.
    void startDownloads();

    QString m_resourceFolder;
    QNetworkAccessManager* m_network = nullptr;
    BoundedHttpGet::Limits m_limits;
    std::deque<Download> m_waiting;
    int m_running = 0;
};
