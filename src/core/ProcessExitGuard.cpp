#include "ProcessExitGuard.h"

#include "ConvertQueue.h"
#include "UserDefaults.h"

#include <QList>
#include <QMutex>
#include <QPointer>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Never destroyed: the hook runs while static objects are being destroyed.
QBasicMutex g_lock;
QList<QPointer<ConvertQueue>>* g_queues = nullptr;
bool g_installed = false;

void trace(const char* text, int number = -1)
{
    const char* path = std::getenv("VELMO_EXIT_TRACE");
    if (!path || !*path)
        return;
    if (std::FILE* file = std::fopen(path, "a")) {
        if (number >= 0)
            std::fprintf(file, "%s %d\n", text, number);
        else
            std::fprintf(file, "%s\n", text);
        std::fclose(file);
    }
}

// Made before main() runs, so destroyed after the hook: its line marks the
// start of the destruction of the objects made at load time.
struct StaticDestructionMark {
    ~StaticDestructionMark() { trace("static objects: destroyed"); }
} g_mark;

void exitHook()
{
    trace("exit road: running jobs", ProcessExitGuard::stopEveryJob());
    trace("exit road: jobs ended");
    UserDefaults::synchronizeStandardUserDefaults();
}

} // namespace

void ProcessExitGuard::install()
{
    QMutexLocker lock(&g_lock);
    if (g_installed)
        return;
    g_installed = true;
    std::atexit(exitHook);
}

void ProcessExitGuard::watchQueue(ConvertQueue* queue)
{
    QMutexLocker lock(&g_lock);
    if (!g_queues)
        g_queues = new QList<QPointer<ConvertQueue>>;
    g_queues->removeIf([](const QPointer<ConvertQueue>& q) { return q.isNull(); });
    if (!g_queues->contains(queue))
        g_queues->append(queue);
}

int ProcessExitGuard::stopEveryJob()
{
    QList<QPointer<ConvertQueue>> queues;
    {
        QMutexLocker lock(&g_lock);
        if (g_queues)
            queues = *g_queues;
    }
    int running = 0;
    for (const QPointer<ConvertQueue>& queue : std::as_const(queues)) {
        if (!queue)
            continue;
        for (const ConvertOperation* job : queue->operations())
            running += job->isFinished() ? 0 : 1;
        // Nobody listens any more: the windows are not told.
        queue->blockSignals(true);
        queue->cancelAll();
        if (!queue->waitForDone(ProcessExitGuard::kJoinBoundMs)) {
            trace("exit road: a job did not end; leaving without destroying static objects");
            std::fflush(nullptr);
            ::_exit(EXIT_FAILURE);
        }
    }
    return running;
}
