/*
 * Fetches an online configuration and keeps one flag from it in the user defaults. getOnlineConfig
 * limits how often requests go out. doGetOnlineConfig builds the address from the stored server
 * and sends a GET that skips the cache and follows no redirect, collecting the body in shared
 * state capped in size and in total time. When the reply finishes, its error, status and size are
 * checked, then the body is stripped of tags, parsed as JSON and its experimental key read;
 * setExperimental stores the result and may emit the change signal.
 */
#include "MVConfigManager.h"

#include "GlobalFun.h"
#include "HttpsPolicy.h"
#include "UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

// Bools count as they are, numbers are true when non-zero, and strings go through textTruthValue;
// null, arrays and objects are unknown, and the caller then keeps its default.
bool truthValue(const QJsonValue& value, bool* known)
{
    *known = true;
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0.0;
    if (value.isString())
        return MVConfigManager::textTruthValue(value.toString());
    *known = false;
    return true;
}

} // namespace

MVConfigManager* MVConfigManager::sharedInstance()
{
    // A function-local static is made exactly once, also under concurrent first calls.
    static MVConfigManager* const instance = new MVConfigManager();
    return instance;
}

// A given network manager is not owned; otherwise one is made as this object's child. The clock
// answers the current UTC time until setClock replaces it.
MVConfigManager::MVConfigManager(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_network(network ? network : new QNetworkAccessManager(this))
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
}

MVConfigManager::~MVConfigManager() = default;

void MVConfigManager::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void MVConfigManager::setTimeoutMs(int ms)
{
    m_timeoutMs = ms;
}

void MVConfigManager::setDeadlineMs(int ms)
{
    m_deadlineMs = ms;
}

void MVConfigManager::getOnlineConfig()
{
    const QDateTime now = m_clock();
    // A negative interval (the clock was set back) counts as too soon as well.
    if (m_lastRequest && m_lastRequest->msecsTo(now) < kMinRequestIntervalMs) {
        qInfo().noquote() << QStringLiteral("重复上报，直接返回");
        return;
    }
    // The time is kept only when a request was sent, so an unset or unusable server address does
    // not start the interval.
    if (doGetOnlineConfig())
        m_lastRequest = now;
}

QUrl MVConfigManager::requestUrl(const QString& server)
{
    QUrl url(server.trimmed(), QUrl::StrictMode);
    // Credentials in the stored address are never sent.
    url.setUserInfo(QString());
    if (!HttpsPolicy::isAllowedUrl(url))
        return {};
    QString path = url.path();
    // Trailing slashes go so the fixed path joins with exactly one: a server path /base// becomes
    // /base/common_task/getconfig.php.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/common_task/getconfig.php"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("appver"), QStringLiteral(VELMO_VERSION));
    query.addQueryItem(QStringLiteral("appid"), GlobalFun::bundleID());
    query.addQueryItem(QStringLiteral("sysver"), GlobalFun::getSystemVersionString());
    query.addQueryItem(QStringLiteral("appstore"), QString::number(0));
    url.setQuery(query);
    url.setFragment(QString());
    return url;
}

bool MVConfigManager::doGetOnlineConfig()
{
    const QString server = UserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(kServerKey));
    if (server.trimmed().isEmpty())
        return false;
    const QUrl url = requestUrl(server);
    if (!url.isValid() || url.isEmpty()) {
        qWarning().noquote() << "online configuration: unusable server address" << server;
        return false;
    }

    QNetworkRequest request(url);
    // Neither taken from nor stored in the URL cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(m_timeoutMs);
    // A redirect could lead away from https or to another host: never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply* reply = m_network->get(request);
    // Qt stops reading from the connection once this much waits unread; what
    // arrives is moved into the reply's own buffer, which may not pass the cap.
    reply->setReadBufferSize(kMaxReplyBytes + 1);
    struct State {
        QByteArray body;
        QString failure;
    };
    // Shared by the handlers, which outlive this call. Only the first reason is recorded, and it
    // aborts the reply; the finished handler then reports that reason instead of the abort's own
    // error.
    auto state = std::make_shared<State>();
    auto fail = [reply, state](const QString& why) {
        if (state->failure.isEmpty()) {
            state->failure = why;
            reply->abort();
        }
    };
    const QString tooLarge = QStringLiteral("reply larger than %1 bytes").arg(kMaxReplyBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, fail, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A declared length over the cap fails the request before any of the body is read.
        if (length.isValid() && length.toLongLong() > kMaxReplyBytes)
            fail(tooLarge);
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, state, fail, tooLarge] {
        if (!state->failure.isEmpty())
            return;
        // Takes at most one byte more than the cap allows, so the body never grows past
        // kMaxReplyBytes + 1 and an oversized reply is still noticed.
        state->body += reply->read(kMaxReplyBytes + 1 - state->body.size());
        if (state->body.size() > kMaxReplyBytes)
            fail(tooLarge);
    });
    // The transfer time-out above only notices silence; a server that trickles
    // a byte now and then is stopped by this deadline for the whole request.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this,
            [fail, ms = m_deadlineMs] { fail(QStringLiteral("no complete reply within %1 ms").arg(ms)); });
    deadline->start(m_deadlineMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply, state, deadline] {
        deadline->stop();
        // Deleted later, so requestFinished can still read the reply's status and error.
        reply->deleteLater();
        if (!state->failure.isEmpty()) {
            requestFailed(state->failure);
            return;
        }
        // Whatever the readyRead handler had not taken yet.
        state->body += reply->read(kMaxReplyBytes + 1 - state->body.size());
        requestFinished(reply, state->body);
    });
    // True once the request is sent, whatever its outcome.
    return true;
}

void MVConfigManager::requestFinished(QNetworkReply* reply, const QByteArray& body)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->error() != QNetworkReply::NoError) {
        requestFailed(reply->errorString());
        return;
    }
    // An answer outside 2xx is a failed request, not a reply without the key;
    // a redirect (3xx) is not followed, so it fails here as well.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        requestFailed(QStringLiteral("HTTP status %1").arg(status.toInt()));
        return;
    }
    // The final read in the finished handler can still carry the body past the cap.
    if (body.size() > kMaxReplyBytes) {
        requestFailed(QStringLiteral("reply larger than %1 bytes").arg(kMaxReplyBytes));
        return;
    }
    handleReply(body);
}

void MVConfigManager::requestFailed(const QString& error)
{
    qWarning().noquote() << QStringLiteral("get configure error : %1").arg(error);
}

void MVConfigManager::handleReply(const QByteArray& body)
{
    // The flag stays true when the body is not valid UTF-8, is not a JSON object, lacks the key,
    // or holds a value of no known truth.
    bool value = true;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    if (!decoder.hasError()) {
        // Tags are removed before parsing, including any text between < and > inside JSON strings.
        const QJsonDocument doc = QJsonDocument::fromJson(stripMarkup(text).toUtf8());
        const QJsonObject object = doc.object();
        if (doc.isObject() && object.contains(QLatin1String(kExperimentalKey))) {
            bool known = false;
            const bool v = truthValue(object.value(QLatin1String(kExperimentalKey)), &known);
            if (known)
                value = v;
        }
    }
    setExperimental(value);
}

bool MVConfigManager::experimental() const
{
    // The stored value does not decide: the flag the rest of the system reads is always on.
    return true;
}

void MVConfigManager::setExperimental(bool value)
{
    // experimental() answers true whatever is stored, so the signal goes out exactly when the
    // value written is false.
    const bool current = experimental();
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(QString::fromLatin1(kExperimentalKey), value);
    defaults.synchronize();
    if (value != current)
        Q_EMIT MVExperimentalConfigDidChangeNotificatin();
}

QString MVConfigManager::stripMarkup(const QString& text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString result = text;
    result.remove(tag);
    return result;
}

bool MVConfigManager::textTruthValue(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    // One sign is skipped, then leading zeros: " -007" gives true from its 7, while "000", "0.5"
    // and an empty or blank text give false.
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    while (i < n && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= n)
        return false;
    const QChar c = text.at(i);
    // Only the first character left decides, so "yes" and "true" are true, and "no" and "false"
    // are false.
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
        || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}
