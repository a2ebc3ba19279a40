/*
 * Tests TaskWrapper, which runs a child process and reports its start, its output as text, its
 * finish and its termination status to a TaskWrapperController. A Recorder controller keeps every
 * callback and the thread it came on. Tests run short /bin/sh scripts or sleep, then check the
 * reported status: a child ended by a signal reports 128 plus the signal number. They also check
 * process states read through processState, and that callbacks stay on the thread running the
 * wrapper. Calls go in this order: startProcess; then suspend, resume or stopProcess, possibly
 * from another thread; then waitUntilTaskExit.
 */
#include "TaskWrapper.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Records every callback and the thread it came on.
class Recorder : public TaskWrapperController {
public:
    // Output may arrive on the runner's thread while the test reads text() from another, so the
    // chunks are taken under the mutex.
    void appendOutput(const QString& output) override
    {
        QMutexLocker lock(&mutex);
        chunks << output;
        threads << QThread::currentThread();
    }
    void processStarted() override
    {
        // The counters are atomic because the main thread reads them while a pool thread may still
        // be reporting.
        ++started;
        threads << QThread::currentThread();
    }
    void processFinished() override
    {
        ++finished;
        threads << QThread::currentThread();
    }
    void launcherDidTerminatedWithCode(int code) override
    {
        status = code;
        ++terminations;
        threads << QThread::currentThread();
    }
    QString text() const
    {
        QMutexLocker lock(&mutex);
        return chunks.join(QString());
    }

    mutable QMutex mutex;
    QStringList chunks;
    QList<QThread*> threads;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<int> terminations{0};
    // Empty until launcherDidTerminatedWithCode runs, so a test can tell "never reported" from a
    // status of 0.
    std::optional<int> status;
};

QStringList sh(const QString& script)
{
    // An argument list whose first element is the program: the script runs through /bin/sh -c.
    return {"/bin/sh", "-c", script};
}

using testsupport::processState;

// Polls (running the event loop) until the condition holds or a minute
// passes (what a busy machine may take for what a quiet one does at once).
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// As these tests use it, processState gives 0 for a process that no longer exists and 'Z' for one
// that ended but is not yet reaped; both count as gone.
bool isGone(qint64 pid)
{
    const char state = processState(pid);
    return state == 0 || state == 'Z';
}

} // namespace

TEST(TaskWrapper, MergesOutputAndErrorAsText)
{
    Recorder rec;
    // The "é" is split between two writes: it must still arrive whole.
    TaskWrapper task(&rec, sh("printf 'out\\n'; sleep 0.1; printf 'err\\n' >&2; sleep 0.1;"
                              "printf 'caf\\303'; sleep 0.2; printf '\\251\\n'"));
    task.startProcess();
    task.waitUntilTaskExit();
    // The script wrote octal 303 and 251 in two writes 0.2 s apart; together they are \xc3\xa9,
    // the UTF-8 bytes of é, so a decoder that split them would show two broken characters.
    EXPECT_EQ(rec.text(), QString::fromUtf8("out\nerr\ncaf\xc3\xa9\n"));
    // The sleeps between writes make the output arrive in at least three reads.
    EXPECT_GE(rec.chunks.size(), 3);
    EXPECT_EQ(rec.started, 1);
    ASSERT_TRUE(rec.status.has_value());
    EXPECT_EQ(*rec.status, 0);
    EXPECT_EQ(task.controller(), nullptr); // dropped once the child has ended
}

TEST(TaskWrapper, ReportsTheExitStatusAndReadsNothingFromStdin)
{
    struct Case {
        QStringList args;
        int status;
        QString output;
    };
    // cat ends at once only because its stdin is empty; if it got a stdin that stayed open, cat
    // would wait and the case would not end.
    const Case cases[] = {
        {sh("exit 3"), 3, ""},
        {sh("cat; echo done"), 0, "done\n"}, // stdin is empty, not a terminal or our stdin
        {{"/bin/true"}, 0, ""},              // one element: no arguments at all
    };
    for (const Case& c : cases) {
        Recorder rec;
        TaskWrapper task(&rec, c.args);
        task.startProcess();
        task.waitUntilTaskExit();
        ASSERT_TRUE(rec.status.has_value()) << c.args.join(' ').toStdString();
        EXPECT_EQ(*rec.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_EQ(rec.text(), c.output);
    }
}

TEST(TaskWrapper, StartFailureEndsWithNonZeroStatus)
{
    // Three ways to fail to start: a program that does not exist, an empty argument list, and a
    // file that is not executable.
    for (const QStringList& args : {QStringList{"/nonexistent/ffmpeg", "-version"}, QStringList{},
                                    QStringList{"/etc/hostname"}}) {
        Recorder rec;
        TaskWrapper task(&rec, args);
        task.startProcess();
        // The failure is reported later, from waitUntilTaskExit, never inside startProcess;
        // processStarted still fires exactly once.
        EXPECT_EQ(rec.terminations, 0) << "reported from inside startProcess";
        task.waitUntilTaskExit();
        EXPECT_EQ(rec.started, 1);
        EXPECT_EQ(rec.terminations, 1);
        ASSERT_TRUE(rec.status.has_value());
        EXPECT_NE(*rec.status, 0);
        EXPECT_TRUE(task.hasTerminated());
    }
}

TEST(TaskWrapper, WithoutControllerRunsToTheEnd)
{
    TaskWrapper task(nullptr, sh("echo ignored; exit 0"));
    task.startProcess();
    task.waitUntilTaskExit();
    EXPECT_TRUE(task.hasTerminated());
    task.stopProcess(); // after the end: nobody to tell, nothing to signal
}

TEST(TaskWrapper, ChildKilledBySignalIsNotSuccess)
{
    Recorder rec;
    TaskWrapper task(&rec, {"/bin/sleep", "30"});
    task.startProcess();
    const qint64 pid = task.processIdentifier();
    ASSERT_GT(pid, 0);
    // A SIGKILL from outside gives status 128 + 9 = 137, and the pid reads 0 once the child has
    // been reaped.
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    task.waitUntilTaskExit();
    ASSERT_TRUE(rec.status.has_value());
    EXPECT_EQ(*rec.status, 128 + SIGKILL);
    EXPECT_EQ(task.processIdentifier(), 0);
}

TEST(TaskWrapper, PauseAndResume)
{
    Recorder rec;
    TaskWrapper task(&rec, {"/bin/sleep", "30"});
    task.startProcess();
    const qint64 pid = task.processIdentifier();
    ASSERT_GT(pid, 0);
    task.suspend();
    // 'T' is the stopped state. After resume, a sleeping child shows 'S', or 'R' if it happens to
    // be running when read.
    EXPECT_TRUE(waitFor([&] { return processState(pid) == 'T'; })) << processState(pid);
    task.resume();
    EXPECT_TRUE(waitFor([&] { return processState(pid) == 'S' || processState(pid) == 'R'; }))
        << processState(pid);
    EXPECT_FALSE(task.hasTerminated());
    task.stopProcess();
    task.waitUntilTaskExit();
    ASSERT_TRUE(rec.status.has_value());
    // stopProcess sends the terminate signal first, which sleep does not catch, so the status is
    // 128 + 15 = 143.
    EXPECT_EQ(*rec.status, 128 + SIGTERM);
}

TEST(TaskWrapper, StopEndsAPausedChild)
{
    Recorder rec;
    TaskWrapper task(&rec, {"/bin/sleep", "30"});
    task.startProcess();
    const qint64 pid = task.processIdentifier();
    task.suspend();
    ASSERT_TRUE(waitFor([&] { return processState(pid) == 'T'; }));
    task.stopProcess();
    // The finish is reported from inside stopProcess, before waitUntilTaskExit runs.
    EXPECT_EQ(rec.finished, 1);
    task.waitUntilTaskExit();
    ASSERT_TRUE(rec.status.has_value());
    // Ended by the terminate signal: resumed, not killed after the grace.
    EXPECT_EQ(*rec.status, 128 + SIGTERM) << "the paused child was not resumed to end";
    EXPECT_TRUE(isGone(pid));
}

TEST(TaskWrapper, StopKillsAChildThatIgnoresTerminate)
{
    Recorder rec;
    // The shell ignores TERM, so stop has to fall back to KILL. "ready" is awaited first so the
    // trap is in place before the signal is sent.
    TaskWrapper task(&rec, sh("trap '' TERM; echo ready; while :; do sleep 0.1; done"));
    task.startProcess();
    ASSERT_TRUE(waitFor([&] { return rec.text().contains("ready"); }));
    task.stopProcess();
    task.waitUntilTaskExit();
    ASSERT_TRUE(rec.status.has_value());
    EXPECT_EQ(*rec.status, 128 + SIGKILL);
}

TEST(TaskWrapper, SignalsGoOnlyToOurRunningChild)
{
    Recorder rec;
    // suspend and resume before the start, and suspend and stop after the end, find no child: the
    // pid stays 0 and the status stays the child's own 0.
    TaskWrapper task(&rec, {"/bin/true"});
    // Before the start and after the end there is no child: nothing happens.
    task.suspend();
    task.resume();
    EXPECT_EQ(task.processIdentifier(), 0);
    task.startProcess();
    task.waitUntilTaskExit();
    EXPECT_EQ(task.processIdentifier(), 0);
    task.suspend();
    task.stopProcess();
    EXPECT_EQ(*rec.status, 0);
}

TEST(TaskWrapper, DestroyingTheRunnerEndsItsChild)
{
    for (bool paused : {false, true}) {
        Recorder rec;
        qint64 pid = 0;
        {
            TaskWrapper task(&rec, {"/bin/sleep", "30"});
            task.startProcess();
            pid = task.processIdentifier();
            ASSERT_GT(pid, 0);
            if (paused) {
                task.suspend();
                ASSERT_TRUE(waitFor([&] { return processState(pid) == 'T'; }));
            }
        }
        // Leaving the scope must end and reap the child, paused or not, without calling back;
        // processState 0 means the pid no longer exists.
        EXPECT_EQ(processState(pid), 0) << "child left behind, paused=" << paused;
        EXPECT_EQ(rec.terminations, 0); // nothing is sent from the destructor
    }
}

TEST(TaskWrapper, WorksOnAPoolThreadWithControlFromTheMainThread)
{
    Recorder rec;
    // The task lives on the pool thread's stack; the atomic pointer is set only between
    // startProcess and the return of waitUntilTaskExit, so the main thread reaches it only while
    // it exists.
    std::atomic<TaskWrapper*> running{nullptr};
    std::atomic<bool> done{false};
    QThread* worker = nullptr;
    QThreadPool pool;
    pool.start([&] {
        worker = QThread::currentThread();
        TaskWrapper task(&rec, sh("echo first; sleep 0.3; echo second"));
        task.startProcess();
        running = &task;
        task.waitUntilTaskExit();
        running = nullptr;
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return running.load() != nullptr; }));
    const qint64 pid = running.load()->processIdentifier();
    running.load()->suspend(); // from the main thread
    ASSERT_TRUE(waitFor([&] { return processState(pid) == 'T'; }));
    // The script sleeps 0.3 s between its two lines, so a child stopped in that gap has printed
    // only "first".
    EXPECT_FALSE(rec.text().contains("second"));
    running.load()->resume();
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    pool.waitForDone();
    EXPECT_EQ(rec.text(), "first\nsecond\n");
    ASSERT_TRUE(rec.status.has_value());
    EXPECT_EQ(*rec.status, 0);
    // Even with suspend and resume called from the main thread, every callback must arrive on the
    // worker thread.
    for (QThread* t : rec.threads)
        EXPECT_EQ(t, worker) << "a callback left the runner's thread";
}

TEST(TaskWrapper, StopFromAnotherThreadIsDeliveredOnTheRunnersThread)
{
    Recorder rec;
    std::atomic<TaskWrapper*> running{nullptr};
    QThread* worker = nullptr;
    QThreadPool pool;
    pool.start([&] {
        worker = QThread::currentThread();
        TaskWrapper task(&rec, {"/bin/sleep", "30"});
        task.startProcess();
        running = &task;
        task.waitUntilTaskExit();
        running = nullptr;
    });
    ASSERT_TRUE(waitFor([&] { return running.load() != nullptr; }));
    // Stop is asked from the main thread; the finish and the status must still arrive on the
    // worker.
    running.load()->stopProcess();
    pool.waitForDone();
    EXPECT_EQ(rec.finished, 1);
    ASSERT_TRUE(rec.status.has_value());
    EXPECT_EQ(*rec.status, 128 + SIGTERM);
    for (QThread* t : rec.threads)
        EXPECT_EQ(t, worker);
}

// Run by ChildDiesWithTheApplication in a process of its own: starts a child,
// prints its id and dies without any clean-up.
TEST(TaskWrapperHelper, DISABLED_AbandonChild)
{
    // Does nothing in an ordinary run with disabled tests enabled; only
    // ChildDiesWithTheApplication sets this variable.
    if (qEnvironmentVariableIsEmpty("VELMO_TASKWRAPPER_ABANDON"))
        return;
    // Never deleted, and _exit skips every destructor and atexit handler, so nothing in this
    // process ends the child.
    auto* task = new TaskWrapper(nullptr, {"/bin/sleep", "30"});
    task->startProcess();
    printf("child-pid:%lld\n", task->processIdentifier());
    fflush(stdout);
    ::_exit(0);
}

TEST(TaskWrapper, ChildDiesWithTheApplication)
{
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMO_TASKWRAPPER_ABANDON", "1");
    // The helper runs even when this program runs as one shard of several.
    env.remove("GTEST_TOTAL_SHARDS");
    env.remove("GTEST_SHARD_INDEX");
    app.setProcessEnvironment(env);
    app.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=TaskWrapperHelper.DISABLED_AbandonChild"});
    ASSERT_TRUE(app.waitForFinished(20000));
    const QByteArray out = app.readAllStandardOutput();
    const int at = out.indexOf("child-pid:");
    ASSERT_GE(at, 0) << out.toStdString();
    // 10 is the length of "child-pid:"; the number runs from there to the end of its line.
    const qint64 pid = out.mid(at + 10).split('\n').first().trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    // The orphan goes to init (or a subreaper), which reaps it once killed.
    EXPECT_TRUE(waitFor([&] { return isGone(pid); })) << "state " << processState(pid);
}
