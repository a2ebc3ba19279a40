#pragma once

#include "KTMedia.h"

#include <QList>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class KTMediaLoader;

// Receives a loader's progress and its result, on the loader's thread. Both
// operations are optional: the defaults do nothing.
class KTMediaLoaderDelegate {
public:
    virtual ~KTMediaLoaderDelegate() = default;
    // After each item, probed or failed: the fraction of the batch done.
    virtual void mediaLoaderDidReceiveProgress(KTMediaLoader* loader, double progress)
    {
        Q_UNUSED(loader);
        Q_UNUSED(progress);
    }
    // Once, at the end of the batch or after a cancel: the items handled and
    // the positions of those that could not be probed among them. An empty
    // batch answers no items and no positions (absent).
    virtual void mediaLoaderDidCompleteLoadMediasFailedIndex(const QList<KTMediaPtr>& medias,
                                                             const std::optional<QList<int>>& failedIndex)
    {
        Q_UNUSED(medias);
        Q_UNUSED(failedIndex);
    }
};

// Turns freshly added items (a path and an output name each) into list
// entries on a thread of its own: probes them, sets their kept and part
// ranges to the whole source, gives them a thumbnail (decoded in process, no
// child process) and fills their output settings from the default profile of
// their kind. A few helper threads of the batch read the items side by side.
class KTMediaLoader : public std::enable_shared_from_this<KTMediaLoader> {
public:
    static std::shared_ptr<KTMediaLoader> create() { return std::shared_ptr<KTMediaLoader>(new KTMediaLoader); }

    // The delegate is not owned. It is called on the loader's thread, without
    // any of the loader's locks held, so it may call back into the loader. A
    // delegate that goes away first clears itself with setDelegate(nullptr):
    // from another thread this waits for a call in progress, so the old
    // delegate is never called after it returns; from inside a callback it
    // returns at once (waiting there would wait for itself).
    void setDelegate(KTMediaLoaderDelegate* delegate);
    KTMediaLoaderDelegate* delegate() const;

    // Starts the batch on a new thread and returns at once; the thread keeps
    // the loader alive until it ends. An empty batch completes at once, on the
    // calling thread.
    void loadMediasWithMediaArray(const QList<KTMediaPtr>& medias);

    // Whether items get a thumbnail (on by default). A caller that shows no
    // pictures turns it off and saves a frame grab per video.
    void setMakesThumbnails(bool on) { m_makesThumbnails = on; }

    // The batch stops before its next item.
    void cancel() { m_bCanceled = true; }
    bool isCanceled() const { return m_bCanceled; }

    // Why the item could not be probed when its batch reported it failed, from
    // any thread (also inside the delegate's calls, as soon as the item's
    // progress is reported). Empty for an item that did not fail or was not
    // handled; a later batch that handles the item again replaces it.
    QString failureReasonForMedia(const KTMediaPtr& media) const;

    // Blocks until the batch's thread has ended (for callers without an event
    // loop of their own, and for tests).
    void waitUntilDone();

    // The longest a thumbnail grab may run, in milliseconds.
    static constexpr int kGrabTimeoutMs = 20000;
    // Items of one batch read side by side, at most: the probes and grabs
    // run on this many threads of the batch, the delegate hears of the items
    // in their order on the loader's own thread.
    static constexpr int kMaxWorkers = 8;
    // A batch without thumbnails up to this many items after its first is
    // read by one worker.
    static constexpr int kSerialReadItems = 16;

    // Where the thumbnail is taken, in seconds from the start of the file.
    static constexpr double kGrabPosition = 2.01;
    // The largest the lists draw a thumbnail: the main list's 96 points.
    static constexpr int kThumbnailPoints = 96;
    // Thumbnails are kept at the size the lists draw them on the screen with
    // the most pixels a point: 96 pixels on their long side on a screen of
    // one pixel a point, 192 on one of two. Each item holds its thumbnail for
    // as long as it is listed, so a larger one is memory nobody sees. Until
    // the application names its screens: two pixels a point. Any thread.
    static void setPixelsPerPoint(double ratio);
    static int thumbnailMaxSide();

    // One frame of the video at 2.01 s, at most thumbnailMaxSide() on its long
    // side, 16 bits a pixel, or a null picture; decoded in process on the
    // calling thread with the given number of decoding threads (0: as many as
    // the machine has).
    static QImage grabThumbnail(const QString& path, int decodeThreads = 0);

    ~KTMediaLoader();
    KTMediaLoader(const KTMediaLoader&) = delete;
    KTMediaLoader& operator=(const KTMediaLoader&) = delete;

private:
    KTMediaLoader() = default;
    struct DelegateCall {
        Qt::HANDLE thread;
        KTMediaLoaderDelegate* delegate;
        bool operator==(const DelegateCall&) const = default;
    };
    struct Failure {
        KTMediaPtr media;
        QString reason;
    };

    struct Batch;
    void loadMediasThread();
    void runWorker(Batch& batch);
    bool readOne(const KTMediaPtr& media, int decodeThreads, QString* error);
    void loadOne(const KTMediaPtr& media, int decodeThreads);
    void setFailureReason(const KTMediaPtr& media, const QString& reason);
    void callDelegate(const std::function<void(KTMediaLoaderDelegate*)>& call);
    void sendProgress(double progress);
    void sendCompletion(const QList<KTMediaPtr>& medias, const std::optional<QList<int>>& failed);

    QList<KTMediaPtr> m_aryMediasToLoad;
    std::atomic<bool> m_bCanceled{false};
    std::atomic<bool> m_makesThumbnails{true};
    // Guards the delegate and the calls made to it; never held during a call.
    mutable QMutex m_delegateLock;
    QWaitCondition m_delegateCallEnded;
    KTMediaLoaderDelegate* m_delegate = nullptr;
    QList<DelegateCall> m_delegateCalls; // in progress, on any thread
    mutable QMutex m_failureLock;
    QList<Failure> m_failures;
    QMutex m_doneLock;
    QWaitCondition m_doneCondition;
    bool m_running = false;
};
