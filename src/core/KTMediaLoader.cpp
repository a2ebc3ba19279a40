#include "KTMediaLoader.h"

#include "CrashHandler.h"
#include "FormatUtils.h"
#include "GlobalRes.h"
#include "MVFrameGrabber.h"
#include "MVMediaInfo.h"
#include "QuickLookIcon.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QThread>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>


namespace {
// Files that did not load reach the user through the caller's report; this
// line is for QT_LOGGING_RULES="velmo.loader.info=true".
Q_LOGGING_CATEGORY(lcLoader, "velmo.loader", QtWarningMsg)

const QString kIBooksAuthorProfile = QStringLiteral("iBooks Author (m4v/m4a)");
} // namespace

KTMediaLoader::~KTMediaLoader() = default;

void KTMediaLoader::setDelegate(KTMediaLoaderDelegate* delegate)
{
    const Qt::HANDLE self = QThread::currentThreadId();
    QMutexLocker lock(&m_delegateLock);
    m_delegate = delegate;
    // A callback that clears its own delegate returns at once: the call it
    // sits in cannot end before it does.
    auto onThisThread = [self](const DelegateCall& call) { return call.thread == self; };
    if (std::any_of(m_delegateCalls.cbegin(), m_delegateCalls.cend(), onThisThread))
        return;
    // Calls that began before the change end before this returns; calls to
    // the new delegate are not waited for, so a busy batch cannot hold it.
    auto toAnother = [delegate](const DelegateCall& call) { return call.delegate != delegate; };
    while (std::any_of(m_delegateCalls.cbegin(), m_delegateCalls.cend(), toAnother))
        m_delegateCallEnded.wait(&m_delegateLock);
}

KTMediaLoaderDelegate* KTMediaLoader::delegate() const
{
    QMutexLocker lock(&m_delegateLock);
    return m_delegate;
}

void KTMediaLoader::callDelegate(const std::function<void(KTMediaLoaderDelegate*)>& call)
{
    DelegateCall entry{QThread::currentThreadId(), nullptr};
    {
        QMutexLocker lock(&m_delegateLock);
        if (!m_delegate)
            return;
        entry.delegate = m_delegate;
        m_delegateCalls.append(entry);
    }
    // Called without the lock, so that the delegate may call into the loader.
    call(entry.delegate);
    QMutexLocker lock(&m_delegateLock);
    m_delegateCalls.removeOne(entry);
    m_delegateCallEnded.wakeAll();
}

void KTMediaLoader::sendProgress(double progress)
{
    callDelegate([this, progress](KTMediaLoaderDelegate* d) { d->mediaLoaderDidReceiveProgress(this, progress); });
}

void KTMediaLoader::sendCompletion(const QList<KTMediaPtr>& medias, const std::optional<QList<int>>& failed)
{
    callDelegate([&medias, &failed](KTMediaLoaderDelegate* d) {
        d->mediaLoaderDidCompleteLoadMediasFailedIndex(medias, failed);
    });
}

QString KTMediaLoader::failureReasonForMedia(const KTMediaPtr& media) const
{
    QMutexLocker lock(&m_failureLock);
    for (const Failure& failure : m_failures) {
        if (failure.media == media)
            return failure.reason;
    }
    return QString();
}

void KTMediaLoader::setFailureReason(const KTMediaPtr& media, const QString& reason)
{
    QMutexLocker lock(&m_failureLock);
    m_failures.removeIf([&media](const Failure& failure) { return failure.media == media; });
    if (!reason.isEmpty())
        m_failures.append(Failure{media, reason});
}

void KTMediaLoader::loadMediasWithMediaArray(const QList<KTMediaPtr>& medias)
{
    if (medias.isEmpty()) {
        sendCompletion({}, std::nullopt);
        return;
    }
    {
        QMutexLocker lock(&m_doneLock);
        m_aryMediasToLoad = medias;
        m_running = true;
    }
    // The thread keeps the loader alive until the batch has ended; the thread
    // object goes when it has finished.
    QThread* thread = QThread::create([self = shared_from_this()] {
        CrashHandler::prepareThread();
        self->loadMediasThread();
        QMutexLocker lock(&self->m_doneLock);
        self->m_running = false;
        self->m_doneCondition.wakeAll();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void KTMediaLoader::waitUntilDone()
{
    QMutexLocker lock(&m_doneLock);
    while (m_running)
        m_doneCondition.wait(&m_doneLock);
}

// One batch as its threads share it: the workers take the items in order,
// at most a few ahead of what the delegate has heard of, and the loader's
// thread reports them in order as they are done.
struct KTMediaLoader::Batch {
    explicit Batch(const QList<KTMediaPtr>& items)
        : medias(items)
    {
    }
    // Read by every thread of the batch, so never changed (nor detached).
    const QList<KTMediaPtr> medias;
    int decodeThreads = 1;
    int lookahead = 1;
    std::mutex lock;
    std::condition_variable changed;
    int next = 0;     // the next item a worker takes
    int reported = 0; // items the delegate heard of
    bool stop = false;
    std::vector<char> done;
    std::vector<char> read;
};

void KTMediaLoader::loadMediasThread()
{
    Batch batch(m_aryMediasToLoad);
    const int count = int(batch.medias.size());
    batch.done.assign(count, 0);
    batch.read.assign(count, 0);
    // One picture decodes on one thread when several items are read side by
    // side (a core is left to the windows); a lone item may use the machine.
    const int workers = std::min(count, std::clamp(QThread::idealThreadCount() - 1, 1, kMaxWorkers));
    batch.decodeThreads = workers > 1 ? 1 : 0;
    batch.lookahead = 4 * workers;
    // Reading a file's facts alone takes a millisecond or two once warm, but
    // the first reading on each new thread is ten times that (memory and
    // code met for the first time), and cold workers started together hold
    // each other up. Without pictures to decode, one worker reads a short
    // batch, the first item soonest; the others join, on a warm start, only
    // when many items are left after it.
    const bool serialStart = !m_makesThumbnails && workers > 1;
    std::vector<std::thread> threads;
    auto addWorkers = [&](int upTo) {
        while (int(threads.size()) < upTo)
            threads.emplace_back([this, &batch] { runWorker(batch); });
    };
    addWorkers(serialStart ? 1 : workers);
    // No worker touches an item once the completion hands the items over.
    auto endWorkers = [&] {
        {
            std::lock_guard lock(batch.lock);
            batch.stop = true;
        }
        batch.changed.notify_all();
        for (std::thread& t : threads)
            t.join();
        // The workers' decoders are gone; what they freed stays with the
        // allocator's per-thread arenas unless it is handed back.
        malloc_trim(0);
    };

    QList<int> failed;
    for (int i = 0; i < count; ++i) {
        if (m_bCanceled) {
            endWorkers();
            sendCompletion(batch.medias.mid(0, i), failed);
            return;
        }
        bool read = false;
        {
            std::unique_lock lock(batch.lock);
            batch.changed.wait(lock, [&] { return batch.done[i] != 0; });
            read = batch.read[i];
        }
        if (serialStart && i == 0 && count - 1 > kSerialReadItems)
            addWorkers(workers);
        if (read && batch.medias[i]->eumMediaType() != MVMediaTypeAudio) {
            // A video's picture stays as long as the item is listed: copied
            // here, on one thread, it leaves the worker's memory free to go
            // back to the system. (Sound items share one icon.)
            const QImage picture = batch.medias[i]->imgThumbnail();
            if (!picture.isNull())
                batch.medias[i]->setImgThumbnail(picture.copy());
        }
        if (!read) {
            failed << i;
            qCInfo(lcLoader).noquote() << QStringLiteral("Failed:index:%1").arg(i) << failureReasonForMedia(batch.medias[i]);
        }
        sendProgress(double(i + 1) / double(count));
        {
            std::lock_guard lock(batch.lock);
            batch.reported = i + 1;
        }
        batch.changed.notify_all();
    }
    endWorkers();
    sendCompletion(batch.medias, failed);
}

void KTMediaLoader::runWorker(Batch& batch)
{
    CrashHandler::prepareThread();
    std::unique_lock lock(batch.lock);
    for (;;) {
        batch.changed.wait(lock, [&] {
            return batch.stop || batch.next >= batch.medias.size() || batch.next < batch.reported + batch.lookahead;
        });
        if (batch.stop || batch.next >= batch.medias.size())
            return;
        const int i = batch.next++;
        lock.unlock();
        QString error;
        const bool read = readOne(batch.medias.at(i), batch.decodeThreads, &error);
        lock.lock();
        batch.read[i] = read;
        batch.done[i] = 1;
        batch.changed.notify_all();
    }
}

bool KTMediaLoader::readOne(const KTMediaPtr& media, int decodeThreads, QString* error)
{
    if (!MVMediaInfo::dumpMediaInfo(*media, error)) {
        if (error->isEmpty())
            *error = QStringLiteral("\"%1\" could not be read as media.").arg(media->filePath());
        setFailureReason(media, *error);
        return false;
    }
    setFailureReason(media, QString());
    loadOne(media, decodeThreads);
    return true;
}

void KTMediaLoader::loadOne(const KTMediaPtr& media, int decodeThreads)
{
    // Ranges count from the source's start time and cover its time line.
    media->setDTrimStart(0.0);
    media->setDTrimLength(media->timeLineLength());
    media->setDSplitStart(0.0);
    media->setDSplitLength(media->timeLineLength());

    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QString profile;
    if (media->eumMediaType() == 1) {
        profile = GlobalRes::defaultProfileName(SettingsKeys::AppDefaultAudioCodecNameKey);
        if (m_makesThumbnails)
            media->setImgThumbnail(QuickLookIcon::imageWithPreviewOfFileAtPath(media->filePath(), QSize(128, 128), true));
    } else {
        profile = GlobalRes::defaultProfileName(SettingsKeys::AppDefaultVideoCodecNameKey);
        // A video that ends before the grab's position has no frame there:
        // skip the decoding. An unknown duration (0) is tried.
        const double duration = media->timeLineLength();
        const bool endsBeforeGrab = duration > 0.0 && duration < kGrabPosition;
        if (m_makesThumbnails && !endsBeforeGrab)
            media->setImgThumbnail(grabThumbnail(media->filePath(), decodeThreads));
    }
    if (defaults.boolForKey(QString::fromLatin1(SettingsKeys::UseIBooksAuthor)))
        profile = kIBooksAuthorProfile;
    FormatUtils::sharedInstance()->fillMediaWithFmtName(media, profile);
}

namespace {
std::atomic<int> g_thumbnailMaxSide{2 * KTMediaLoader::kThumbnailPoints};
}

void KTMediaLoader::setPixelsPerPoint(double ratio)
{
    // At least one pixel a point; at most four, as no screen has more.
    const double bounded = std::isfinite(ratio) ? std::clamp(ratio, 1.0, 4.0) : 2.0;
    g_thumbnailMaxSide.store(int(std::ceil(bounded * kThumbnailPoints)));
}

int KTMediaLoader::thumbnailMaxSide()
{
    return g_thumbnailMaxSide.load();
}

QImage KTMediaLoader::grabThumbnail(const QString& path, int decodeThreads)
{
    MVFrameGrabber::Options options;
    options.position = kGrabPosition;
    options.maxSide = thumbnailMaxSide();
    options.timeoutMs = kGrabTimeoutMs;
    options.decodeThreads = decodeThreads;
    // Sixteen bits a pixel halve what each item holds; the views draw the
    // picture a third of its size or less, so the dithering does not show.
    options.format = QImage::Format_RGB16;
    return MVFrameGrabber::grabFrame(path, options);
}
