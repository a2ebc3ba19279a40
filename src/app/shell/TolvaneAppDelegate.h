#pragma once

#include "KTMediaAdder.h"

#include <QObject>
#include <QStringList>

#include <functional>

class AlertPresenter;
class ConvertQueue;
class MainWndController;
class QuitSignalWatcher;

// The application's answers to the desktop: the start-up steps, files opened
// from outside, showing the window again, and the one road every quit takes
// (the Quit command, the session's end and the termination signals).
class TolvaneAppDelegate : public QObject {
    Q_OBJECT
public:
    TolvaneAppDelegate(MainWndController* main, AlertPresenter* alerts, QObject* parent = nullptr);

    // The application's identifier at the reporting service (32 lowercase
    // hexadecimal digits), a setting.
    static constexpr const char* kReportIdentifierKey = "ReportAppIdentifierKey";

    // Asks for the online configuration and registers the crash and feedback
    // reporter.
    void applicationWillFinishLaunching();
    // Files opened from the file manager or a second launch.
    // Names that could not be carried (unusable) are listed as failed.
    void applicationOpenFiles(const QStringList& paths, const QList<KTMediaAddFailure>& unusable = {});
    // A second launch without files: the main window comes to the front.
    void applicationShouldHandleReopen();

    // How many conversions are queued or running (none until the queue
    // window exists); a quit with any asks first.
    void setPendingJobCount(std::function<int()> count) { m_pendingJobs = std::move(count); }
    // Extra work before the event loop ends: cancel jobs, reap children.
    void setQuitPreparation(std::function<void()> prepare) { m_prepareQuit = std::move(prepare); }

    // The conversions a quit must ask about and then end: the pending count
    // is the queue's jobs that have not ended; the preparation cancels them
    // all (a paused child is resumed first), waits for their children and
    // joins their threads.
    void setConvertQueue(ConvertQueue* queue);

    // What ends the event loop (tests replace it).
    void setQuitAction(std::function<void()> quit) { m_quit = std::move(quit); }

    // The quit road. Asks when jobs are pending; then stops every batch and
    // ends the event loop.
    void requestQuit();
    // The quit road without the question (a termination signal): every
    // batch ends and the event loop ends, also while the question is up.
    void terminateNow();
    // The termination signals the watcher catches take terminateNow.
    void listenToQuitSignals(QuitSignalWatcher* watcher);
    bool isQuitting() const { return m_quitting; }

private:
    void quitNow();

    MainWndController* m_main;
    AlertPresenter* m_alerts;
    std::function<int()> m_pendingJobs;
    std::function<void()> m_prepareQuit;
    std::function<void()> m_quit;
    bool m_asking = false;
    bool m_quitting = false;
};
