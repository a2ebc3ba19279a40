#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QObject;
class QUrl;

// A GET whose answer is held in memory and may not grow past a cap: for the
// small texts and pictures the program downloads. Only addresses that
// HttpsPolicy allows are asked; a redirect is followed only within the same
// scheme, host and port; neither the URL cache nor the disk sees the answer.
class BoundedHttpGet {
public:
    struct Limits {
        qint64 maxBytes = 256 * 1024;
        // Nothing received for this long ends the request...
        int idleTimeoutMs = 15000;
        // ...and so does not having the whole answer by this time.
        int deadlineMs = 30000;
    };
    // ok: a 2xx answer within the limits, body holds it; else error says why.
    using Done = std::function<void(bool ok, const QByteArray& body, const QString& error)>;

    BoundedHttpGet() = delete;

    // Sends the request; done is called once on the event loop, unless context
    // has gone by then (the request is abandoned with it). False (done never
    // called) when the address may not be asked.
    static bool get(QNetworkAccessManager* network, const QUrl& url, const Limits& limits, QObject* context,
                    Done done);
};
