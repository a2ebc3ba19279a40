#include "HttpsPolicy.h"

#include <QHostAddress>
#include <QUrl>

#include <atomic>

namespace {
std::atomic<bool> g_allowLoopbackHttp{false};
}

void HttpsPolicy::setAllowLoopbackHttpForTesting(bool allow)
{
    g_allowLoopbackHttp = allow;
}

bool HttpsPolicy::isAllowedUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // A host name such as "localhost" is not proof of loopback: only an address is.
    return scheme == QLatin1String("http") && g_allowLoopbackHttp && QHostAddress(url.host()).isLoopback();
}
