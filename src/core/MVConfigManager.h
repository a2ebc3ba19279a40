#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches the small online configuration and keeps its one setting, the
// experimental flag, in the user defaults. Lives on the main thread; only
// experimental() may be called from any thread.
class MVConfigManager : public QObject {
    Q_OBJECT
public:
    // Settings key of the configuration server's scheme and host
    // ("https://host[:port]"); empty (the default) means no request is made.
    static constexpr const char* kServerKey = "OnlineConfigServerKey";
    static constexpr const char* kExperimentalKey = "ExperimentalKey";
    // The name under which a change of the flag is announced.
    static constexpr const char* kExperimentalConfigDidChangeNotification =
        "MVExperimentalConfigDidChangeNotificatin";
    static constexpr qint64 kMinRequestIntervalMs = 60000;
    // Idle time-out (nothing received for this long) and deadline for the
    // whole request, from sending to the last byte.
    static constexpr int kDefaultTimeoutMs = 15000;
    static constexpr int kDefaultDeadlineMs = 15000;
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;

    using Clock = std::function<QDateTime()>;

    // The process-wide manager, made on first use (from the main thread).
    static MVConfigManager* sharedInstance();

    // A manager of its own (tests): network access and clock may be injected;
    // without them it makes its own access manager and reads the system clock.
    explicit MVConfigManager(QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
    ~MVConfigManager() override;

    // Sends the request unless one was sent less than 60 seconds ago.
    void getOnlineConfig();
    // Builds and sends the request without the time gate; false when nothing
    // was sent (no server address set, or not an https address; see HttpsPolicy).
    // Redirects are not followed (a 3xx answer is a failed request), a reply
    // is read into a buffer of at most kMaxReplyBytes, and the request is
    // abandoned when it has not ended within the deadline.
    bool doGetOnlineConfig();

    // The flag as the rest of the system reads it: always on.
    bool experimental() const;
    // Stores the flag and announces it when it differs from experimental().
    void setExperimental(bool value);

    // The request address for a server address (empty when unusable, e.g. not https).
    static QUrl requestUrl(const QString& server);
    // Removes markup (anything between '<' and '>') from a text.
    static QString stripMarkup(const QString& text);
    // The truth value of a reply's text, read as a leading Y/y/T/t or 1-9
    // after blanks, an optional sign and leading zeros.
    static bool textTruthValue(const QString& text);

    void setClock(Clock clock);
    void setTimeoutMs(int ms);
    void setDeadlineMs(int ms);
    QNetworkAccessManager* networkAccessManager() const { return m_network; }

Q_SIGNALS:
    // The change notification, named kExperimentalConfigDidChangeNotification
    // so that it can be connected by that name as well. Posted with no extra
    // information when a stored flag differs from experimental(), i.e. after
    // every stored "off".
    void MVExperimentalConfigDidChangeNotificatin();

private:
    void requestFinished(QNetworkReply* reply, const QByteArray& body);
    void requestFailed(const QString& error);
    void handleReply(const QByteArray& body);

    QNetworkAccessManager* m_network = nullptr;
    Clock m_clock;
    std::optional<QDateTime> m_lastRequest;
    int m_timeoutMs = kDefaultTimeoutMs;
    int m_deadlineMs = kDefaultDeadlineMs;
};
