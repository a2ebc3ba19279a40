#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

// Sends reports (crashes, usage figures, feedback) as JSON to the reporting
// endpoint named in the settings. Only an https endpoint is used; with none,
// nothing leaves the machine and the callers keep their reports.
class ReportSender : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kEndpointKey = "ReportEndpointKey";
    static constexpr int kTimeoutMs = 20000;
    static constexpr qint64 kMaxAnswerBytes = 16 * 1024;

    // ok: the endpoint took the report (a 2xx answer); else error says why.
    using Done = std::function<void(bool ok, const QString& error)>;

    explicit ReportSender(QObject* parent = nullptr);

    // The endpoint from the settings when it may be used, else an empty URL.
    static QUrl endpoint();
    static bool isAllowedEndpoint(const QUrl& url);
    // Test-only: also accept plain http to a loopback address (see HttpsPolicy,
    // which the online configuration shares).
    static void setAllowLoopbackHttpForTesting(bool allow);

    // Posts the object to the endpoint and calls done on the calling thread's
    // event loop. False (done not called) when there is no usable endpoint.
    bool post(const QJsonObject& body, Done done);

private:
    QNetworkAccessManager* m_network;
};
