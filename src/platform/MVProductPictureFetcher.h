#pragma once

#include "BoundedHttpGet.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

// Finds a product's picture: downloaded (held in memory only, never written to
// disk) when the list names a web address, else the bundled picture of that
// name. The pictures come from outside, so the download is capped, and
// decoding refuses pictures that would need more memory than a slide can use.
class MVProductPictureFetcher : public QObject {
    Q_OBJECT
public:
    enum class Source { Remote, Resource, Refused };
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    // Qt's own cap on what decoding one picture may allocate, in MiB.
    static constexpr int kAllocationLimitMiB = 64;
    static constexpr int kMaxSide = 4096;
    static constexpr const char* kResourceFolder = ":/products";

    // resourceFolder: where named pictures are looked up (empty: the bundled ones).
    explicit MVProductPictureFetcher(const QString& resourceFolder = QString(), QObject* parent = nullptr);

    // How a list entry's picture is found: an address beginning with http://
    // or https:// is downloaded; a plain name (letters, digits, '.', '-', '_',
    // not starting with '.') is a bundled picture; anything else is refused.
    static Source classify(const QString& screenshot);

    using Done = std::function<void(const QImage& picture)>;
    // Calls done with the picture, or a null picture when there is none to
    // have (refused, missing, too large, broken). A bundled picture answers at
    // once, a download on the event loop; nothing is called after context has gone.
    void fetch(const QString& screenshot, QObject* context, Done done);

    // A picture from bytes in memory, within the limits above; null otherwise.
    static QImage decode(const QByteArray& bytes);

    void setLimits(const BoundedHttpGet::Limits& limits) { m_limits = limits; }

private:
    QString m_resourceFolder;
    QNetworkAccessManager* m_network = nullptr;
    BoundedHttpGet::Limits m_limits;
};
