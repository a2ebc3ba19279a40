/*
 * Strictly parses the link and returns it only if Workspace accepts it; otherwise logs and returns
 * empty.
 */
#include "MVProductLinkRule.h"

#include "Workspace.h"

#include <QDebug>

QUrl MVProductLinkRule::openableLink(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (Workspace::isOpenableLink(url))
        return url;
    qWarning() << "products: link not opened:" << text;
    return {};
}
