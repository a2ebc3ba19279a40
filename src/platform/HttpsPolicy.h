#pragma once

class QUrl;

// Which addresses the program may send requests to: https only, without user
// information in the address. Plain http is accepted only to a loopback
// address and only while a test has switched that on (its servers listen on
// 127.0.0.1 and speak plain http).
class HttpsPolicy {
public:
    static bool isAllowedUrl(const QUrl& url);
    static void setAllowLoopbackHttpForTesting(bool allow);
};
