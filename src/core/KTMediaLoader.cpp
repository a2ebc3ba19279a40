#include "KTMediaLoader.h"

#include "ConvertOperation.h"
#include "CrashHandler.h"
#include "FileHelper.h"
#include "FormatUtils.h"
#include "GlobalRes.h"
#include "MVMediaInfo.h"
#include "QuickLookIcon.h"
#include "SettingsKeys.h"
#include "TaskWrapper.h"
#include "UserDefaults.h"

#include <QDebug>
#include <QImageReader>
#include <QThread>
#include <QTimer>

#include <algorithm>


namespace {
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

void KTMediaLoader::loadMediasThread()
{
    const QList<KTMediaPtr> medias = m_aryMediasToLoad;
    QList<int> failed;
    for (int i = 0; i < medias.size(); ++i) {
        if (m_bCanceled) {
            sendCompletion(medias.mid(0, i), failed);
            return;
        }
        QString error;
        if (!MVMediaInfo::dumpMediaInfo(*medias[i], &error)) {
            if (error.isEmpty())
                error = QStringLiteral("\"%1\" could not be read as media.").arg(medias[i]->filePath());
            setFailureReason(medias[i], error);
            failed << i;
            qWarning().noquote() << QStringLiteral("Failed:index:%1").arg(i) << error;
        } else {
            setFailureReason(medias[i], QString());
            loadOne(medias[i]);
        }
        sendProgress(double(i + 1) / double(medias.size()));
    }
    sendCompletion(medias, failed);
}

void KTMediaLoader::loadOne(const KTMediaPtr& media)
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
        // A video that ends before the grab's position has no frame there
        // (the grab decodes it to its end and writes nothing): skip the run.
        // An unknown duration (0) is tried.
        const double duration = media->timeLineLength();
        const bool endsBeforeGrab = duration > 0.0 && duration < kGrabPosition;
        if (m_makesThumbnails && !endsBeforeGrab)
            media->setImgThumbnail(grabThumbnail(media->filePath()));
    }
    if (defaults.boolForKey(QString::fromLatin1(SettingsKeys::UseIBooksAuthor)))
        profile = kIBooksAuthorProfile;
    FormatUtils::sharedInstance()->fillMediaWithFmtName(media, profile);
}

QImage KTMediaLoader::grabThumbnail(const QString& path)
{
    // A file of its own for every grab: batches may run side by side.
    const QString grab = FileHelper::makeTemporaryFile(QStringLiteral("thumbnail"), QStringLiteral(".jpg"));
    if (grab.isEmpty())
        return QImage();
    // "-update 1" writes the one file as named, even when the temporary
    // folder's path holds a '%'. The position is kGrabPosition.
    const QStringList args{ConvertOperation::ffmpegLaunchPath(),
                           QStringLiteral("-ss"), QStringLiteral("02.010"),
                           QStringLiteral("-i"), path,
                           QStringLiteral("-vframes"), QStringLiteral("1"),
                           QStringLiteral("-update"), QStringLiteral("1"),
                           QStringLiteral("-y"), grab};
    TaskWrapper runner(nullptr, args);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &runner, [&runner] { runner.stopProcess(); });
    runner.startProcess();
    bound.start(kGrabTimeoutMs);
    runner.waitUntilTaskExit();
    const bool late = !bound.isActive();

    // The JPEG decoder scales while it decodes, so a large frame is never
    // held whole.
    QImage picture;
    if (!late) {
        QImageReader reader(grab);
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > kThumbnailMaxSide || size.height() > kThumbnailMaxSide))
            reader.setScaledSize(size.scaled(kThumbnailMaxSide, kThumbnailMaxSide, Qt::KeepAspectRatio));
        picture = reader.read();
    }
    FileHelper::deleteFileWithPath(grab);
    return picture;
}
