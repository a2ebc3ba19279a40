/*
 * Posts JSON reports to the endpoint read from the user settings, and only when HttpsPolicy
 * accepts that URL. endpoint() reads and checks the setting on every post, so a changed setting
 * counts from the next report. post() builds an uncached request that follows no redirect and has
 * a transfer timeout, watches the size of the answer and reports exactly one outcome through done
 * when the reply finishes.
 */
#include "ReportSender.h"

#include "HttpsPolicy.h"
#include "UserDefaults.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

ReportSender::ReportSender(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

void ReportSender::setAllowLoopbackHttpForTesting(bool allow)
{
    HttpsPolicy::setAllowLoopbackHttpForTesting(allow);
}

bool ReportSender::isAllowedEndpoint(const QUrl& url)
{
    return HttpsPolicy::isAllowedUrl(url);
}

QUrl ReportSender::endpoint()
{
    const QString text = UserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(kEndpointKey)).trimmed();
    if (text.isEmpty())
        return {};
    const QUrl url(text, QUrl::StrictMode);
    return isAllowedEndpoint(url) ? url : QUrl();
}

bool ReportSender::post(const QJsonObject& body, Done done)
{
    const QUrl url = endpoint();
    if (url.isEmpty())
        return false;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A redirect could lead away from https: it is not followed and counts as a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kTimeoutMs);

    QNetworkReply* reply = m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Shared by both lambdas: the progress handler sets it before aborting, and the finished
    // handler needs it because an abort also leaves an error on the reply.
    auto tooLarge = std::make_shared<bool>(false);
    // total is the announced size, so an oversized answer can be stopped before it all arrives;
    // e.g. a 20000-byte answer is over 16384 and aborts.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, tooLarge](qint64 received, qint64 total) {
        if (!*tooLarge && (received > kMaxAnswerBytes || total > kMaxAnswerBytes)) {
            *tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, tooLarge, done = std::move(done)] {
        // deleteLater rather than delete, because the reply is still read below while its signal
        // is being delivered.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (*tooLarge)
            done(false, QStringLiteral("answer too large"));
        else if (reply->error() != QNetworkReply::NoError)
            done(false, reply->errorString());
        else if (status < 200 || status > 299)
            done(false, QStringLiteral("HTTP status %1").arg(status));
        else
            done(true, QString());
    });
    return true;
}
