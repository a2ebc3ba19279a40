/*
 * Wraps one ReportClient. The shared instance is made once over the client's shared manager and is
 * never deleted. Registration configures and starts the client and keeps the metrics manager that
 * reportEventID needs. The feedback window is made on demand and reused while it stays open.
 */
#include "MVReportCtlMgr.h"

#include "MVFeedbackDialog.h"
#include "ReportClient.h"
#include "ReportFeedbackManager.h"
#include "ReportMetricsManager.h"

MVReportCtlMgr* MVReportCtlMgr::sharedMgr()
{
    // A function-local static is initialised once, even under concurrent first calls.
    static MVReportCtlMgr* const instance = new MVReportCtlMgr(ReportClient::sharedManager());
    return instance;
}

MVReportCtlMgr::MVReportCtlMgr(ReportClient& client, QObject* parent)
    : QObject(parent)
    , m_client(client)
{
}

void MVReportCtlMgr::registWithAppIdentitifier(const QString& identifier)
{
    m_client.configure(identifier);
    m_client.start();
    m_client.setAutoSendCrashReports(true);
    setMetricsManager(m_client.metricsManager());
}

void MVReportCtlMgr::showFeedBackWindow()
{
    ReportFeedbackManager* feedback = m_client.feedbackManager();
    feedback->setRequireUserName(ReportFeedbackManager::RequirementRequired);
    feedback->setRequireUserEmail(ReportFeedbackManager::RequirementRequired);
    // The dialog deletes itself on close, which nulls the QPointer, so the next call builds a
    // fresh form.
    if (!m_feedbackWindow) {
        m_feedbackWindow = new MVFeedbackDialog(feedback);
        m_feedbackWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_feedbackWindow->show();
    m_feedbackWindow->raise();
    m_feedbackWindow->activateWindow();
}

void MVReportCtlMgr::reportEventID(const QString& eventId, const QVariantMap& params)
{
    // Before registration, or once the metrics manager is destroyed, events are dropped without
    // notice.
    if (m_metricsManager)
        m_metricsManager->trackEvent(eventId, params, {});
}

void MVReportCtlMgr::submitEvents()
{
}
