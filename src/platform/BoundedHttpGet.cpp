/*
 * Sends one GET and gathers its body into a shared State that every handler on the reply captures.
 * The first failure recorded (size, deadline, abandoned context) aborts the reply. The finished
 * handler then turns the state and the reply into a single done call. Every handler uses the reply
 * as its context, so all of them go with it; the deadline timer is a child of the reply and is
 * deleted with it after finished.
 */
#include "BoundedHttpGet.h"

#include "HttpsPolicy.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

bool BoundedHttpGet::get(QNetworkAccessManager* network, const QUrl& url, const Limits& limits, QObject* context,
                         Done done)
{
    if (!network || !context || !HttpsPolicy::isAllowedUrl(url))
        return false;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // A fourth hop, even within the same origin, ends the request with a network error.
    request.setMaximumRedirectsAllowed(3);
    request.setTransferTimeout(limits.idleTimeoutMs);

    QNetworkReply* reply = network->get(request);
    // Qt stops reading from the connection once this much waits unread.
    reply->setReadBufferSize(limits.maxBytes + 1);
    struct State {
        QByteArray body;
        QString failure;
    };
    auto state = std::make_shared<State>();
    const qint64 cap = limits.maxBytes;
    // Only the first reason is kept. The abort still makes finished arrive, where the stored
    // reason is reported instead of the abort's error.
    auto fail = [reply, state](const QString& why) {
        if (state->failure.isEmpty()) {
            state->failure = why;
            reply->abort();
        }
    };
    const QString tooLarge = QStringLiteral("answer larger than %1 bytes").arg(cap);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, fail, tooLarge, cap] {
        // A declared length above the cap is refused before any body arrives; a missing or wrong
        // header is caught by the byte count below.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap)
            fail(tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state, fail, tooLarge, cap] {
        if (!state->failure.isEmpty())
            return;
        // Reads no more than what brings the body to cap + 1: with a cap of 262144 and 262140
        // bytes held, at most 5 are read.
        state->body += reply->read(cap + 1 - state->body.size());
        if (state->body.size() > cap)
            fail(tooLarge);
    });
    // The transfer time-out only notices silence; a server that trickles a
    // byte now and then is stopped by the deadline.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply,
                     [fail, ms = limits.deadlineMs] { fail(QStringLiteral("no complete answer within %1 ms").arg(ms)); });
    deadline->start(limits.deadlineMs);
    // Whoever asked is gone: nobody waits for the answer any more.
    QObject::connect(context, &QObject::destroyed, reply, [fail] { fail(QStringLiteral("abandoned")); });

    QPointer<QObject> asker(context);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, state, deadline, asker, cap, done] {
        deadline->stop();
        reply->deleteLater();
        // The context has been destroyed, so done is never called.
        if (!asker)
            return;
        if (!state->failure.isEmpty()) {
            done(false, {}, state->failure);
            return;
        }
        // Bytes still buffered after the last readyRead are collected here under the same bound.
        state->body += reply->read(cap + 1 - state->body.size());
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Checks run in this order: a network error, then a status outside 200–299, then size. A
        // 404 with a large body reports its status, and an answer without a status passes this
        // check.
        if (reply->error() != QNetworkReply::NoError)
            done(false, {}, reply->errorString());
        else if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
            done(false, {}, QStringLiteral("HTTP status %1").arg(status.toInt()));
        else if (state->body.size() > cap)
            done(false, {}, QStringLiteral("answer larger than %1 bytes").arg(cap));
        else
            done(true, state->body, QString());
    });
    return true;
}
