#pragma once

#include "BoundedHttpGet.h"
#include "MVProductList.h"

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// Where the product list lives and how it is refreshed: a cache file in the
// application's data folder, first filled from the bundled list, and a GET of
// "/jsons/products.json" on the maker's server when its address is set.
class MVProductsStore : public QObject {
    Q_OBJECT
public:
    // Settings key of the server's scheme and host ("https://host[:port]");
    // empty (the default) means no request is made.
    static constexpr const char* kServerKey = "ProductsServerKey";
    static constexpr const char* kCacheFileName = "tarv_products.json";
    static constexpr const char* kRequestPath = "/jsons/products.json";
    static constexpr const char* kSeedPath = ":/products/products.json";

    // dataFolder: where the cache goes (empty: the application's data folder);
    // seedPath: the bundled list (empty: the resource).
    explicit MVProductsStore(const QString& dataFolder = QString(), const QString& seedPath = QString(),
                             QObject* parent = nullptr);

    QString cachePath() const;
    QString seedPath() const { return m_seedPath; }
    // The file to load the list from: the cache when it exists, else the seed.
    QString listPath() const;

    // Copies the seed to the cache when there is no cache (a writable file).
    bool prepareCache();
    // The list in a file; none when it cannot be read or is not a valid list.
    static std::optional<MVProductArray> readList(const QString& path);
    // Replaces the cache with the bytes, atomically; false when that failed.
    bool replaceCache(const QByteArray& bytes);

    // The request address for a server address; empty when unusable.
    static QUrl requestUrl(const QString& server);
    // Asks the server for the list; false (and no signal) when no usable
    // address is set.
    bool requestRefresh();
    void setLimits(const BoundedHttpGet::Limits& limits) { m_limits = limits; }

Q_SIGNALS:
    // A valid list arrived, with the bytes it came in.
    void refreshArrived(const MVProductArray& list, const QByteArray& bytes);
    // The request failed or its answer was no valid list.
    void refreshFailed(const QString& error);

private:
    QString m_dataFolder;
    QString m_seedPath;
    QNetworkAccessManager* m_network = nullptr;
    BoundedHttpGet::Limits m_limits;
};
