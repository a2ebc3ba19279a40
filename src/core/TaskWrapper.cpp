#include "TaskWrapper.h"

#include <QLoggingCategory>

#include <QDebug>
#include <QEventLoop>
#include <QMutexLocker>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcTask, "velmo.task", QtWarningMsg)

namespace {

// Process handles by file descriptor, called through the system call numbers
// so that older C libraries do not matter.
int openPidfd(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int sendPidfdSignal(int pidfd, int signo)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signo, nullptr, 0));
}

} // namespace

TaskWrapper::TaskWrapper(TaskWrapperController* controller, const QStringList& arguments,
                         QObject* parent)
    : QObject(parent), m_controller(controller), m_arguments(arguments)
{
}

TaskWrapper::~TaskWrapper()
{
    qCDebug(lcTask).noquote() << "Task dealloc";
    // Nothing is sent to the controller from here: it may be going away too.
    m_controller = nullptr;
    m_reading = false;
    if (!m_task)
        return;
    m_task->disconnect(this);
    if (m_task->state() != QProcess::NotRunning) {
        signalChild(SIGCONT);
        signalChild(SIGTERM);
        if (!m_task->waitForFinished(kStopGraceMs)) {
            signalChild(SIGKILL);
            m_task->waitForFinished(-1);
        }
    }
    releaseChild();
}

TaskWrapperController* TaskWrapper::controller() const
{
    return m_controller;
}

void TaskWrapper::startProcess()
{
    if (m_started)
        return;
    m_started = true;
    if (m_controller)
        m_controller->processStarted();

    m_task = new QProcess(this);
    m_task->setProcessChannelMode(QProcess::MergedChannels);
    m_task->setStandardInputFile(QProcess::nullDevice());
    const pid_t parentPid = ::getpid();
    m_task->setChildProcessModifier([parentPid] {
        // The child dies with us; if we died before this point, it ends now.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parentPid)
            ::_exit(kStartFailureStatus);
    });
    connect(m_task, &QProcess::readyReadStandardOutput, this, &TaskWrapper::getData);
    connect(m_task, &QProcess::readChannelFinished, this, &TaskWrapper::outputEnded);
    connect(m_task, &QProcess::finished, this, &TaskWrapper::onFinished);
    connect(m_task, &QProcess::errorOccurred, this, &TaskWrapper::onError);
    m_reading = true;

    if (m_arguments.isEmpty() || m_arguments.first().isEmpty()) {
        onError(QProcess::FailedToStart);
        return;
    }
    m_task->start(m_arguments.first(), m_arguments.mid(1));
    const qint64 pid = m_task->processId();
    if (pid > 0 && m_task->state() != QProcess::NotRunning) {
        // Not yet reaped: we are on the thread that reaps it. The pidfd keeps
        // every later signal on this very child, never on a reused id.
        QMutexLocker lock(&m_lock);
        m_pid = static_cast<pid_t>(pid);
        m_pidfd = openPidfd(m_pid);
    }
}

void TaskWrapper::getData()
{
    const QByteArray data = m_task->readAllStandardOutput();
    if (!m_reading || data.isEmpty())
        return;
    // The decoder keeps a character split between two reads for the next one.
    const QString text = m_decoder.decode(data);
    if (!text.isEmpty() && m_controller)
        m_controller->appendOutput(text);
}

void TaskWrapper::outputEnded()
{
    if (m_reading)
        stopProcess();
}

void TaskWrapper::stopProcess()
{
    qCDebug(lcTask).noquote() << "stop process";
    // Act on the child at once, whichever thread asks; a paused child is
    // resumed so that it can handle the terminate request.
    signalChild(SIGCONT);
    signalChild(SIGTERM);

    auto finishStop = [this] {
        m_reading = false;
        armKillTimer();
        if (m_controller)
            m_controller->processFinished();
    };
    if (QThread::currentThread() == thread())
        finishStop();
    else
        QMetaObject::invokeMethod(this, finishStop, Qt::QueuedConnection);
}

void TaskWrapper::suspend()
{
    signalChild(SIGSTOP);
}

void TaskWrapper::resume()
{
    signalChild(SIGCONT);
}

void TaskWrapper::waitUntilTaskExit()
{
    if (!m_started || m_terminated)
        return;
    QEventLoop loop;
    QEventLoop* outer = m_waitLoop;
    m_waitLoop = &loop;
    loop.exec();
    m_waitLoop = outer;
    if (outer && m_terminated)
        outer->quit();
}

qint64 TaskWrapper::processIdentifier() const
{
    QMutexLocker lock(&m_lock);
    return m_pid;
}

void TaskWrapper::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    releaseChild();
    // A death by a signal reads like a shell reports it: 128 + the signal.
    // (Qt gives the signal's number as the exit code of a crash.)
    if (exitStatus == QProcess::CrashExit)
        m_terminationSignal = exitCode;
    const int status = exitStatus == QProcess::CrashExit ? 128 + exitCode : exitCode;
    FFMpegDidTerminate(status);
}

void TaskWrapper::onError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    if (m_arguments.value(0).isEmpty())
        qWarning().noquote() << "could not start: no program given";
    else
        qWarning().noquote() << "could not start" << m_arguments.value(0) << ":"
                             << (m_task ? m_task->errorString() : QString());
    releaseChild();
    // Reported like any other end, from the event loop, never from inside
    // startProcess.
    QMetaObject::invokeMethod(
        this, [this] { FFMpegDidTerminate(kStartFailureStatus); }, Qt::QueuedConnection);
}

void TaskWrapper::FFMpegDidTerminate(int status)
{
    if (m_terminated)
        return;
    m_terminated = true;
    if (m_killTimer)
        m_killTimer->stop();
    qCDebug(lcTask).noquote() << QString::asprintf("ffmpeg did finished:terminate status:%d", status);
    TaskWrapperController* controller = m_controller;
    m_controller = nullptr;
    if (controller)
        controller->launcherDidTerminatedWithCode(status);
    if (m_waitLoop)
        m_waitLoop->quit();
}

bool TaskWrapper::signalChild(int signo)
{
    QMutexLocker lock(&m_lock);
    if (m_pidfd >= 0)
        return sendPidfdSignal(m_pidfd, signo) == 0;
    if (m_pid > 0) // no pidfd support: the id is ours until we reap it
        return ::kill(m_pid, signo) == 0;
    return false;
}

void TaskWrapper::releaseChild()
{
    QMutexLocker lock(&m_lock);
    if (m_pidfd >= 0)
        ::close(m_pidfd);
    m_pidfd = -1;
    m_pid = 0;
}

void TaskWrapper::armKillTimer()
{
    if (m_terminated || !m_task || m_task->state() == QProcess::NotRunning)
        return;
    if (!m_killTimer) {
        m_killTimer = new QTimer(this);
        m_killTimer->setSingleShot(true);
        connect(m_killTimer, &QTimer::timeout, this, [this] { signalChild(SIGKILL); });
    }
    if (!m_killTimer->isActive())
        m_killTimer->start(kStopGraceMs);
}
