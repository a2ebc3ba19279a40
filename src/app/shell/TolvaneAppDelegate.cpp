/*
 * Routes the desktop's requests to the main window controller, and sends every quit through
 * quitNow. requestQuit asks first through the alert presenter when the pending-job callback
 * reports unfinished conversions; terminateNow skips the question. The m_quitting and m_asking
 * flags keep a quit from running twice.
 */
#include "TolvaneAppDelegate.h"

#include "AlertPresenter.h"
#include "ConvertQueue.h"
#include "MVConfigManager.h"
#include "MVReportCtlMgr.h"
#include "MainPreviewCtl.h"
#include "MainWndController.h"
#include "PlayerBoxView.h"
#include "QuitSignalWatcher.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcAppDelegate, "velmo.app", QtWarningMsg)

TolvaneAppDelegate::TolvaneAppDelegate(MainWndController* main, AlertPresenter* alerts, QObject* parent)
    : QObject(parent)
    , m_main(main)
    , m_alerts(alerts)
{
}

void TolvaneAppDelegate::applicationWillFinishLaunching()
{
    MVConfigManager::sharedInstance()->getOnlineConfig();
    // Crash reports are written from now on; they are sent only to the
    // reporting endpoint of the settings (none by default).
    MVReportCtlMgr::sharedMgr()->registWithAppIdentitifier(
        UserDefaults::standardUserDefaults().stringForKey(QLatin1String(kReportIdentifierKey)));
}

void TolvaneAppDelegate::applicationOpenFiles(const QStringList& paths, const QList<KTMediaAddFailure>& unusable)
{
    qCDebug(lcAppDelegate) << "open files:" << paths;
    m_main->loadFromDockWithPaths(paths, 0, unusable);
}

void TolvaneAppDelegate::applicationShouldHandleReopen()
{
    // The full-screen preview stays in front: the hidden main window must
    // not come up over it, with its commands live.
    if (m_main->previewCtl()->isInFullscreenMode()) {
        QWidget* full = m_main->previewCtl()->boxPlayer()->fullScreenWindow();
        full->raise();
        full->activateWindow();
        return;
    }
    m_main->show();
    m_main->raise();
    m_main->activateWindow();
}

void TolvaneAppDelegate::setConvertQueue(ConvertQueue* queue)
{
    // The QPointer turns null once the queue is destroyed, so the count then reads 0 and the
    // preparation does nothing; this replaces any callbacks set earlier through the setters.
    QPointer<ConvertQueue> held(queue);
    m_pendingJobs = [held] {
        if (!held)
            return 0;
        int pending = 0;
        for (const ConvertOperation* job : held->operations())
            pending += job->isFinished() ? 0 : 1;
        return pending;
    };
    m_prepareQuit = [held] {
        if (!held)
            return;
        held->cancelAll();
        // Each child gets SIGTERM, then SIGKILL after the runner's grace.
        held->waitForDone(15000);
    };
}

void TolvaneAppDelegate::requestQuit()
{
    qCDebug(lcAppDelegate) << "should terminate";
    // A quit under way, or a question already open, swallows a further request, so repeated Quit
    // commands open no second alert.
    if (m_quitting || m_asking)
        return;
    if (m_pendingJobs && m_pendingJobs() > 0 && m_alerts) {
        m_asking = true;
        AlertPresenter::Alert alert;
        alert.title = QStringLiteral("Alert");
        alert.text = QStringLiteral("Some task is not completed! Sure to quit?");
        alert.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
        // The answer comes later through the callback, and m_asking stays set until then; button 0
        // is OK, and any other button only clears m_asking, so the next request asks again.
        m_alerts->present(m_main, alert, [this](int button) {
            if (!m_asking)
                return; // a signal has ended everything meanwhile
            m_asking = false;
            if (button == 0)
                quitNow();
        });
        return;
    }
    quitNow();
}

void TolvaneAppDelegate::terminateNow()
{
    qCDebug(lcAppDelegate) << "terminate without asking";
    if (m_quitting)
        return;
    // Clearing m_asking makes a still-open alert's later answer return early, so its OK cannot
    // start a second quit.
    m_asking = false;
    quitNow();
}

void TolvaneAppDelegate::listenToQuitSignals(QuitSignalWatcher* watcher)
{
    connect(watcher, &QuitSignalWatcher::quitRequested, this, &TolvaneAppDelegate::terminateNow);
}

void TolvaneAppDelegate::quitNow()
{
    // Set first, so that windows closing during the preparation see isQuitting true, and either
    // road entered again returns early.
    m_quitting = true;
    qCDebug(lcAppDelegate) << "will terminate";
    m_main->cancelLoadMedias();
    if (m_prepareQuit)
        m_prepareQuit();
    if (m_quit)
        m_quit();
    else
        QCoreApplication::quit();
}
