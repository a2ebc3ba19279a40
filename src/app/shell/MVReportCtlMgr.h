#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include "MVFeedbackDialog.h"
class ReportClient;
#include "ReportMetricsManager.h"

// The application's single point of contact with the reporting client:
// registers it at launch and opens its feedback window. Main thread only.
class MVReportCtlMgr : public QObject {
    Q_OBJECT
public:
    // The process-wide instance over the process-wide client, made on first use.
    static MVReportCtlMgr* sharedMgr();

    // An instance over a client of the caller's (tests).
    explicit MVReportCtlMgr(ReportClient& client, QObject* parent = nullptr);

    // Configures the client with the application's identifier at the
    // reporting service, starts it, switches on automatic sending of crash
    // reports and keeps its usage-metrics manager.
    void registWithAppIdentitifier(const QString& identifier);
    // Requires name and e-mail in the feedback form and shows the window.
    void showFeedBackWindow();
    // Tracks an event with these properties and no measurements (after registration).
    void reportEventID(const QString& eventId, const QVariantMap& params);
    void submitEvents();

    ReportMetricsManager* metricsManager() const { return m_metricsManager; }
    void setMetricsManager(ReportMetricsManager* manager) { m_metricsManager = manager; }

    // The feedback window while it is open.
    MVFeedbackDialog* feedbackWindow() const { return m_feedbackWindow; }

private:
    ReportClient& m_client;
    QPointer<ReportMetricsManager> m_metricsManager;
    QPointer<MVFeedbackDialog> m_feedbackWindow;
};
