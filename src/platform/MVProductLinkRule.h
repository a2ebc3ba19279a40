#pragma once

#include <QString>
#include <QUrl>

// Which product links a click may open. The links come from a downloaded
// list, so only a web page is accepted: an https address with a host and no
// user part (the workspace opens https only). Anything else (file:, custom
// schemes, plain http, credentials) is logged and answers an empty URL.
class MVProductLinkRule {
public:
    MVProductLinkRule() = delete;
    static QUrl openableLink(const QString& text);
};
