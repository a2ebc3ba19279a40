#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <QMutex>
#include <QTimer>

#include <atomic>

#include <sys/types.h>

// Receives a runner's callbacks, on the thread that started the child. Every
// operation is optional: the defaults do nothing.
class TaskWrapperController {
public:
    virtual ~TaskWrapperController() = default;
    // A chunk of the child's merged standard output and error, as text.
    virtual void appendOutput(const QString& output) { Q_UNUSED(output); }
    // The runner is about to create the child.
    virtual void processStarted() {}
    // The runner has stopped the child (or its output has ended).
    virtual void processFinished() {}
    // The child has ended: 0 for success; a start failure or a death by a
    // signal is never 0.
    virtual void launcherDidTerminatedWithCode(int status) { Q_UNUSED(status); }
};

// Runs one child process for one caller: element 0 of the arguments is the
// program, the rest its arguments (no shell). Standard output and error are
// merged and delivered as text, standard input is /dev/null.
//
// Create, start and destroy a runner on one thread, which must run its event
// loop until the child has ended (waitUntilTaskExit does so) and outlive the
// child (the child is killed when the thread that started it ends). suspend,
// resume and stopProcess may be called from any thread; every callback comes
// on the runner's thread. The controller is not
// owned: it must outlive the runner or the child's end, whichever comes first.
// Destroying the runner ends its child; the child also dies with this process.
class TaskWrapper : public QObject {
    Q_OBJECT
public:
    // Time a stopped child gets to end after SIGTERM before it is killed.
    static constexpr int kStopGraceMs = 3000;
    // Status reported when the child could not be started at all.
    static constexpr int kStartFailureStatus = 127;

    TaskWrapper(TaskWrapperController* controller, const QStringList& arguments,
                QObject* parent = nullptr);
    ~TaskWrapper() override;

    TaskWrapperController* controller() const;
    QStringList arguments() const { return m_arguments; }

    // Starts the child (once per runner).
    void startProcess();
    // Stops reading the output, ends the child (resumed first when paused,
    // then SIGTERM, then SIGKILL after the grace period) and tells the
    // controller processFinished. The end still arrives as termination.
    void stopProcess();
    // SIGSTOP and SIGCONT to the running child; nothing when it is not running.
    void suspend();
    void resume();
    // Blocks until the child has ended, running this thread's event loop.
    void waitUntilTaskExit();

    // The running child's process id, 0 when none runs.
    qint64 processIdentifier() const;
    // True once the termination has been delivered.
    bool hasTerminated() const { return m_terminated.load(); }
    // The signal that ended the child, 0 when it exited (or never ran). Set
    // before the termination is delivered.
    int terminationSignal() const { return m_terminationSignal.load(); }

private:
    void getData();
    void outputEnded();
    void FFMpegDidTerminate(int status);
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onError(QProcess::ProcessError error);
    bool signalChild(int signo);
    void releaseChild();
    void armKillTimer();

    mutable QMutex m_lock; // guards the controller and the child's handles
    TaskWrapperController* m_controller = nullptr;
    QStringList m_arguments;
    QProcess* m_task = nullptr;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QTimer* m_killTimer = nullptr;
    pid_t m_pid = 0;
    int m_pidfd = -1;
    bool m_started = false;
    std::atomic<bool> m_terminated{false};
    std::atomic<int> m_terminationSignal{0};
    bool m_reading = false;
    class QEventLoop* m_waitLoop = nullptr;
};
