/*
 * Keeps the product list in a cache file inside the data folder and fills that cache from the
 * bundled seed the first time prepareCache runs. listPath picks the file to load, and readList
 * reads it with a size cap and parses it. requestRefresh reads the server address from the
 * settings, fetches the list with BoundedHttpGet, parses the answer, and reports the result
 * through refreshArrived or refreshFailed. The store never writes a downloaded list by itself; the
 * receiver passes the bytes to replaceCache when it wants them kept.
 */
#include "MVProductsStore.h"

#include "HttpsPolicy.h"
#include "RegularFileReader.h"
#include "UserDefaults.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// Routine steps, shown with QT_LOGGING_RULES="velmo.products.info=true".
Q_LOGGING_CATEGORY(lcProductsStore, "velmo.products", QtWarningMsg)
} // namespace

MVProductsStore::MVProductsStore(const QString& dataFolder, const QString& seedPath, QObject* parent)
    : QObject(parent)
    , m_dataFolder(dataFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                        : dataFolder)
    , m_seedPath(seedPath.isEmpty() ? QString::fromLatin1(kSeedPath) : seedPath)
    , m_network(new QNetworkAccessManager(this))
{
    // The download cap equals the cap MVProductList accepts, so a longer answer is never kept.
    m_limits.maxBytes = MVProductList::kMaxBytes;
}

QString MVProductsStore::cachePath() const
{
    return QDir(m_dataFolder).filePath(QString::fromLatin1(kCacheFileName));
}

QString MVProductsStore::listPath() const
{
    // Existence is the only test here; readList judges what the file holds.
    return QFileInfo::exists(cachePath()) ? cachePath() : m_seedPath;
}

bool MVProductsStore::prepareCache()
{
    const QString path = cachePath();
    // An existing cache is never overwritten here; only replaceCache replaces it.
    if (QFileInfo::exists(path))
        return true;
    // Written anew rather than copied: a copy of a resource would be read-only,
    // and a changed list has to replace it.
    QString error;
    const std::optional<QByteArray> seed = RegularFileReader::read(m_seedPath, MVProductList::kMaxBytes, &error);
    if (!seed) {
        error = QStringLiteral("%1: %2").arg(m_seedPath, error);
    } else if (!QDir().mkpath(m_dataFolder)) {
        error = QStringLiteral("cannot make the folder %1").arg(m_dataFolder);
    } else {
        QSaveFile out(path);
        // QSaveFile writes to a temporary file and renames it only on commit, so a failed or short
        // write leaves no partial cache behind.
        if (out.open(QIODevice::WriteOnly) && out.write(*seed) == seed->size() && out.commit()) {
            qCInfo(lcProductsStore).noquote() << "succeed to move file";
            return true;
        }
        error = out.errorString();
    }
    // All three failures end here, with error holding the reason for the one that happened.
    qWarning().noquote() << QStringLiteral("move to new path : %1,error : %2").arg(path, error);
    return false;
}

std::optional<MVProductArray> MVProductsStore::readList(const QString& path)
{
    // Whatever sits at the path, start-up never waits on it: anything but a
    // regular file within the cap is "no products".
    QString why;
    const std::optional<QByteArray> bytes = RegularFileReader::read(path, MVProductList::kMaxBytes, &why);
    if (!bytes) {
        qWarning().noquote() << QStringLiteral("products: cannot read %1: %2").arg(path, why);
        return std::nullopt;
    }
    // An unreadable file and an invalid list both give none, each with its own warning.
    std::optional<MVProductArray> list = MVProductList::parse(*bytes, &why);
    if (!list)
        qWarning().noquote() << QStringLiteral("products: %1 in %2").arg(why, path);
    return list;
}

bool MVProductsStore::replaceCache(const QByteArray& bytes)
{
    // A failure to make the folder shows up as a failure to open, which is reported below.
    QDir().mkpath(m_dataFolder);
    QSaveFile out(cachePath());
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return true;
    qWarning().noquote() << QStringLiteral("products: cannot write %1: %2").arg(cachePath(), out.errorString());
    return false;
}

QUrl MVProductsStore::requestUrl(const QString& server)
{
    QUrl url(server.trimmed(), QUrl::StrictMode);
    // The request path is appended to the address, so an address carrying a query or a fragment is
    // refused.
    if (!HttpsPolicy::isAllowedUrl(url) || url.hasQuery() || url.hasFragment())
        return {};
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QLatin1String(kRequestPath));
    return url;
}

bool MVProductsStore::requestRefresh()
{
    const QString server = UserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(kServerKey));
    // An unset or blank address is the normal state, so it returns false without a warning.
    if (server.trimmed().isEmpty())
        return false;
    const QUrl url = requestUrl(server);
    if (url.isEmpty()) {
        qWarning().noquote() << "products: unusable server address" << server;
        return false;
    }
    return BoundedHttpGet::get(m_network, url, m_limits, this,
                               [this](bool ok, const QByteArray& body, const QString& error) {
                                   if (!ok) {
                                       qWarning().noquote() << QStringLiteral("error : %1").arg(error);
                                       Q_EMIT refreshFailed(error);
                                       return;
                                   }
                                   QString why;
                                   const std::optional<MVProductArray> list = MVProductList::parse(body, &why);
                                   // An answer that does not parse is reported like a failed
                                   // request, and the cache is left as it is.
                                   if (!list) {
                                       qWarning().noquote() << QStringLiteral("products: answer ignored, %1").arg(why);
                                       Q_EMIT refreshFailed(why);
                                       return;
                                   }
                                   // The raw bytes go along with the list so that the receiver can
                                   // store exactly what was parsed.
                                   Q_EMIT refreshArrived(*list, body);
                               });
}
