/*
 * Runs one batch of conversions. startBatch makes one ConvertOperation per item, owned by m_jobs,
 * and starts them on a private thread pool with two threads unless set otherwise. Each job reports
 * changes from its own thread through an observer that queues a call to jobChanged on the queue's
 * thread. jobChanged re-emits mediaStateChanged and, once every job is finished, waits for the
 * pool and emits batchEnded with a summary. Pause, resume and cancel find the job by item and
 * check its state before acting.
 */
#include "ConvertQueue.h"

#include "ConvertArguments.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

ConvertQueue::ConvertQueue(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<ConvertQueue::Summary>();
    m_pool.setMaxThreadCount(2);
}

ConvertQueue::~ConvertQueue()
{
    // Cancel first so running jobs can stop, then wait: the jobs in m_jobs are destroyed with the
    // queue, and no pool thread may still be inside one.
    cancelAll();
    m_pool.waitForDone();
}

void ConvertQueue::setMaxConcurrentOperationCount(int count)
{
    m_pool.setMaxThreadCount(std::max(1, count));
}

int ConvertQueue::maxConcurrentOperationCount() const
{
    return m_pool.maxThreadCount();
}

bool ConvertQueue::startBatch(const QList<KTMediaPtr>& medias)
{
    if (m_running)
        return false;
    // The jobs of the last batch have all ended; they go now.
    m_pool.waitForDone();
    // Clearing destroys the previous batch's jobs, which the wait just above allows.
    m_jobs.clear();
    m_cancelCount = 0;
    m_running = true;
    for (const KTMediaPtr& media : medias) {
        auto job = std::make_unique<ConvertOperation>(media); // the item's job from now on
        media->setDProgress(0);
        media->setDLeftTime(0);
        job->setOutPutDir(m_outPutDir);
        job->setThreadPool(&m_pool);
        QPointer<ConvertQueue> self(this);
        // The QPointer turns a report arriving after the queue is destroyed into nothing, and the
        // queued call moves the handling onto the queue's own thread.
        job->setObserver([self](ConvertOperation* changed) {
            // On the job's thread: the queue takes it up on its own.
            QMetaObject::invokeMethod(
                self, [self, changed] { if (self) self->jobChanged(changed); }, Qt::QueuedConnection);
        });
        m_jobs.push_back(std::move(job));
    }
    for (auto& job : m_jobs)
        m_pool.start(job.get());
    if (m_jobs.empty())
        QMetaObject::invokeMethod(this, &ConvertQueue::endBatchIfDone, Qt::QueuedConnection);
    return true;
}

QList<KTMediaPtr> ConvertQueue::medias() const
{
    QList<KTMediaPtr> list;
    for (const auto& job : m_jobs)
        list << job->mediaToConvert();
    return list;
}

ConvertOperation* ConvertQueue::operationForMedia(const KTMediaPtr& media) const
{
    for (const auto& job : m_jobs)
        if (job->mediaToConvert() == media)
            return job.get();
    return nullptr;
}

QList<ConvertOperation*> ConvertQueue::operations() const
{
    QList<ConvertOperation*> list;
    for (const auto& job : m_jobs)
        list << job.get();
    return list;
}

bool ConvertQueue::pauseMedia(const KTMediaPtr& media)
{
    ConvertOperation* job = operationForMedia(media);
    if (!job || job->isFinished() || media->eumCvtState() != KTStateConverting)
        return false;
    job->pause();
    Q_EMIT mediaStateChanged(media);
    return true;
}

bool ConvertQueue::resumeMedia(const KTMediaPtr& media)
{
    ConvertOperation* job = operationForMedia(media);
    if (!job || job->isFinished() || media->eumCvtState() != KTStatePaused)
        return false;
    job->resume();
    Q_EMIT mediaStateChanged(media);
    return true;
}

bool ConvertQueue::togglePauseMedia(const KTMediaPtr& media)
{
    // A converting item pauses; failing that, a paused item resumes. pauseMedia refuses a paused
    // item, so at most one of the two acts.
    return pauseMedia(media) || resumeMedia(media);
}

bool ConvertQueue::cancelMedia(const KTMediaPtr& media)
{
    ConvertOperation* job = operationForMedia(media);
    if (!job || job->isFinished() || job->isCancelled() || media->eumCvtState() == KTStateCancelled)
        return false;
    job->cancel();
    ++m_cancelCount;
    Q_EMIT mediaStateChanged(media);
    return true;
}

void ConvertQueue::cancelAll()
{
    for (auto& job : m_jobs) {
        if (job->isFinished() || job->isCancelled())
            continue;
        job->cancel();
        ++m_cancelCount;
    }
}

bool ConvertQueue::waitForDone(int msecs)
{
    if (!m_pool.waitForDone(msecs))
        return false;
    // Every job has left its thread: the batch is over now, not when the
    // jobs' queued reports arrive, so a new batch can start at once.
    endBatchIfDone();
    return true;
}

int ConvertQueue::failureCount() const
{
    return int(std::count_if(m_jobs.begin(), m_jobs.end(), [](const auto& job) { return job->hasFailed(); }));
}

ConvertQueue::Summary ConvertQueue::summary() const
{
    Summary s;
    s.total = int(m_jobs.size());
    for (const auto& job : m_jobs) {
        const KTMediaPtr media = job->mediaToConvert();
        // A finished state is checked before failure and cancellation, so each job lands in at
        // most one of the three counts; a job in none of them leaves total above their sum.
        if (media->eumCvtState() == KTStateFinished)
            ++s.finished;
        else if (job->hasFailed())
            ++s.failed;
        else if (job->isCancelled())
            ++s.cancelled;
        if (media->eumDestFmtType() == KTDestFmtTypeAudioOnly)
            s.hadAudioOnly = true;
        else
            s.hadVideo = true;
    }
    return s;
}

void ConvertQueue::jobChanged(ConvertOperation* job)
{
    // Reports are matched by address against the current batch; anything not found is dropped.
    const auto known = std::find_if(m_jobs.begin(), m_jobs.end(), [job](const auto& j) { return j.get() == job; });
    if (known == m_jobs.end())
        return; // a job of an earlier batch
    Q_EMIT mediaStateChanged(job->mediaToConvert());
    endBatchIfDone();
}

void ConvertQueue::endBatchIfDone()
{
    if (!m_running)
        return;
    if (!std::all_of(m_jobs.begin(), m_jobs.end(), [](const auto& job) { return job->isFinished(); }))
        return;
    // The last job has reported its end; its thread is leaving run() now.
    m_pool.waitForDone();
    m_running = false;
    Q_EMIT batchEnded(summary());
}
