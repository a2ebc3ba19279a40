/*
 * Finds a product picture in one of three ways, chosen by classify: a refused name gets a null
 * picture at once, a plain name is read from the resource folder, and a web address passes
 * HttpsPolicy and then waits in m_waiting. startDownloads keeps at most kMaxDownloads downloads
 * running, each tracked by a small QObject whose destruction frees its place and starts the next
 * waiting one. Every picture that was read or downloaded goes through decodeLater, which decodes
 * it on the global thread pool and posts done back to the application object's event loop.
 */
#include "MVProductPictureFetcher.h"

#include "HttpsPolicy.h"
#include "RegularFileReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>

MVProductPictureFetcher::MVProductPictureFetcher(const QString& resourceFolder, QObject* parent)
    : QObject(parent)
    , m_resourceFolder(resourceFolder.isEmpty() ? QString::fromLatin1(kResourceFolder) : resourceFolder)
    , m_network(new QNetworkAccessManager(this))
{
    // Downloads are capped at the same size that decode accepts, so no body that decode would
    // refuse is ever kept in full; the other limits stay as BoundedHttpGet gives them until
    // setLimits is called.
    m_limits.maxBytes = kMaxBytes;
}

MVProductPictureFetcher::Source MVProductPictureFetcher::classify(const QString& screenshot)
{
    if (screenshot.startsWith(QLatin1String("http://")) || screenshot.startsWith(QLatin1String("https://")))
        return Source::Remote;
    // One to 128 characters with no '/' and no leading '.'. For example "shot.png" is a resource
    // name, while ".hidden", "a/b.png" and "a..b" are refused.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,127}$"));
    if (plainName.match(screenshot).hasMatch() && !screenshot.contains(QLatin1String("..")))
        return Source::Resource;
    return Source::Refused;
}

QImage MVProductPictureFetcher::decode(const QByteArray& bytes, const QSize& fitInto)
{
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMiB);
    // Only the header is read here, so a picture whose sides exceed kMaxSide, or one of an unknown
    // format, is refused before any pixels are allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide) {
        qWarning().noquote() << "products: picture refused, size" << size;
        return {};
    }
    // Pictures are only ever shrunk. For example 4000x3000 into 800x800 gives 800x600, and 4096x1
    // into 100x100 scales to 100x0, which expandedTo turns into 100x1.
    if (fitInto.isValid() && (size.width() > fitInto.width() || size.height() > fitInto.height()))
        reader.setScaledSize(size.scaled(fitInto, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage picture = reader.read();
    if (picture.isNull())
        qWarning().noquote() << "products: picture not decoded:" << reader.errorString();
    return picture;
}

void MVProductPictureFetcher::decodeLater(const QByteArray& bytes, const QSize& fitInto, QObject* context, Done done)
{
    // The pointer is made and read on context's thread; the pool thread only
    // carries it.
    QPointer<QObject> target(context);
    QThreadPool::globalInstance()->start([bytes, fitInto, target, done = std::move(done)]() mutable {
        QImage picture = decode(bytes, fitInto);
        // The functor is queued on the application object, so done runs on that object's thread
        // and never on the pool thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, done = std::move(done), picture = std::move(picture)] {
                // The pointer is null once context is destroyed, and the decoded picture is then
                // dropped unseen.
                if (target)
                    done(picture);
            },
            Qt::QueuedConnection);
    });
}

void MVProductPictureFetcher::fetch(const QString& screenshot, QObject* context, Done done, const QSize& fitInto)
{
    switch (classify(screenshot)) {
    case Source::Refused:
        qWarning().noquote() << "products: picture name refused:" << screenshot;
        done({});
        return;
    case Source::Resource: {
        QString why;
        const std::optional<QByteArray> bytes =
            RegularFileReader::read(QDir(m_resourceFolder).filePath(screenshot), kMaxBytes, &why);
        if (!bytes) {
            qWarning().noquote() << "products: no picture named" << screenshot << why;
            done({});
            return;
        }
        // A bundled picture is also decoded on the pool, so its done comes later, from the event
        // loop.
        decodeLater(*bytes, fitInto, context, std::move(done));
        return;
    }
    case Source::Remote:
        break;
    }
    const QUrl url(screenshot, QUrl::StrictMode);
    if (!HttpsPolicy::isAllowedUrl(url)) {
        qWarning().noquote() << "products: picture address refused:" << screenshot;
        done({});
        return;
    }
    // Only addresses allowed by HttpsPolicy are queued; the context is held weakly so that a
    // destroyed asker can be skipped.
    m_waiting.push_back({url, screenshot, context, std::move(done), fitInto});
    startDownloads();
}

void MVProductPictureFetcher::startDownloads()
{
    while (m_running < kMaxDownloads && !m_waiting.empty()) {
        Download next = std::move(m_waiting.front());
        m_waiting.pop_front();
        // The asker is gone, so done is dropped without ever being called.
        if (!next.context)
            continue;
        // Lives as long as the download and goes with the asker: its end
        // frees the place for the next one, however the download ended.
        auto* running = new QObject(this);
        connect(next.context, &QObject::destroyed, running, &QObject::deleteLater);
        // m_running is only decremented here. The callback, the asker's destruction and a refused
        // send all end by deleting running, and every one of these paths frees its place.
        connect(running, &QObject::destroyed, this, [this] {
            --m_running;
            startDownloads();
        });
        ++m_running;
        const bool sent = BoundedHttpGet::get(
            m_network, next.url, m_limits, running,
            [running, next](bool ok, const QByteArray& body, const QString& error) {
                // deleteLater lets this callback finish before the place is freed and the next
                // download starts.
                running->deleteLater();
                if (!next.context)
                    return;
                if (!ok) {
                    qWarning().noquote() << "products: picture" << next.screenshot << "not downloaded:" << error;
                    next.done({});
                    return;
                }
                decodeLater(body, next.fitInto, next.context, next.done);
            });
        // The request was refused, so done is called at once. Deleting running decrements
        // m_running, which matches the increment made just before, and starts the next waiting
        // download.
        if (!sent) {
            qWarning().noquote() << "products: picture address refused:" << next.screenshot;
            next.done({});
            delete running;
        }
    }
}
