#pragma once

#include "ConvertOperation.h"
#include "KTMedia.h"

#include <QList>
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <vector>

// The conversions of one batch: one job per item on a pool of threads, with
// pause, resume and cancel by item. Lives on the main thread; tells its
// listeners by signals when an item's state changes and when the batch has
// ended. The window and the command-line driver both convert through it.
class ConvertQueue : public QObject {
    Q_OBJECT
public:
    struct Summary {
        int total = 0;
        int finished = 0;
        int failed = 0;    // ended by a failure
        int cancelled = 0; // cancelled by the user
        bool hadAudioOnly = false; // an item with audio-only output
        bool hadVideo = false;     // an item with any other output
    };

    explicit ConvertQueue(QObject* parent = nullptr);
    // Cancels every job and waits for all of them.
    ~ConvertQueue() override;

    // Conversions at once; anything below 1 counts as 1.
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;

    // The folder every job writes into instead of the settings' folders
    // (empty: the settings decide). Applies to jobs queued after it is set.
    void setOutPutDir(const QString& folder) { m_outPutDir = folder; }

    // Starts a batch with one job per item, in order. An empty list ends at
    // once (the signal comes from the event loop). Refused (false) while a
    // batch is still running.
    bool startBatch(const QList<KTMediaPtr>& medias);

    bool isRunning() const { return m_running; }
    QList<KTMediaPtr> medias() const;
    // The job of an item in the current batch, or none.
    ConvertOperation* operationForMedia(const KTMediaPtr& media) const;
    QList<ConvertOperation*> operations() const;

    // A converting item pauses, a paused one resumes; any other does nothing.
    // Answers whether something happened.
    bool togglePauseMedia(const KTMediaPtr& media);
    bool pauseMedia(const KTMediaPtr& media);
    bool resumeMedia(const KTMediaPtr& media);
    // Cancels the item's job; counted for the summary unless the item has
    // already failed or been cancelled, or its job has ended.
    bool cancelMedia(const KTMediaPtr& media);
    void cancelAll();

    // Blocks until every job has ended (bounded by msecs, -1 for no bound);
    // true when they all have, and the batch has then ended (its signal has
    // been sent).
    bool waitForDone(int msecs = -1);

    int cancelCount() const { return m_cancelCount; }
    int failureCount() const;
    Summary summary() const;

Q_SIGNALS:
    // An item's job started, paused, resumed, was cancelled or ended.
    void mediaStateChanged(const KTMediaPtr& media);
    // Every job of the batch has ended.
    void batchEnded(const ConvertQueue::Summary& summary);

private:
    void jobChanged(ConvertOperation* job);
    void endBatchIfDone();

    QThreadPool m_pool;
    std::vector<std::unique_ptr<ConvertOperation>> m_jobs;
    QString m_outPutDir;
    int m_cancelCount = 0;
    bool m_running = false;
};

Q_DECLARE_METATYPE(ConvertQueue::Summary)
