#include "KTMediaLoader.h"

#include "ConvertOperation.h"
#include "CrashHandler.h"
#include "FileHelper.h"
#include "FormatUtils.h"
#include "MVMediaInfo.h"
#include "QuickLookIcon.h"
#include "SettingsKeys.h"
#include "TaskWrapper.h"
#include "UserDefaults.h"

#include <QDebug>
#include <QImageReader>
#include <QThread>
#include <QTimer>


namespace {
// Thumbnails are shown small; a frame of a very large video is read at most
// this size so that a batch of them does not fill the memory.
constexpr int kThumbnailMaxSide = 640;
const QString kIBooksAuthorProfile = QStringLiteral("iBooks Author (m4v/m4a)");
} // namespace

KTMediaLoader::~KTMediaLoader() = default;

void KTMediaLoader::setDelegate(KTMediaLoaderDelegate* delegate)
{
    QMutexLocker lock(&m_delegateLock);
    m_delegate = delegate;
}

KTMediaLoaderDelegate* KTMediaLoader::delegate() const
{
    QMutexLocker lock(&m_delegateLock);
    return m_delegate;
}

void KTMediaLoader::sendProgress(double progress)
{
    QMutexLocker lock(&m_delegateLock);
    if (m_delegate)
        m_delegate->mediaLoaderDidReceiveProgress(this, progress);
}

void KTMediaLoader::sendCompletion(const QList<KTMediaPtr>& medias, const std::optional<QList<int>>& failed)
{
    QMutexLocker lock(&m_delegateLock);
    if (m_delegate)
        m_delegate->mediaLoaderDidCompleteLoadMediasFailedIndex(medias, failed);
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
            failed << i;
            qWarning().noquote() << QStringLiteral("Failed:index:%1").arg(i) << error;
        } else {
            loadOne(medias[i]);
        }
        sendProgress(double(i + 1) / double(medias.size()));
    }
    sendCompletion(medias, failed);
}

void KTMediaLoader::loadOne(const KTMediaPtr& media)
{
    media->setDTrimLength(media->duration());
    media->setDTrimStart(media->startTime());
    media->setDSplitStart(0.0);
    media->setDSplitLength(media->startTime() + media->duration());

    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QString profile;
    if (media->eumMediaType() == 1) {
        profile = defaults.stringForKey(QString::fromLatin1(SettingsKeys::AppDefaultAudioCodecNameKey));
        if (m_makesThumbnails)
            media->setImgThumbnail(QuickLookIcon::imageWithPreviewOfFileAtPath(media->filePath(), QSize(128, 128), true));
    } else {
        profile = defaults.stringForKey(QString::fromLatin1(SettingsKeys::AppDefaultVideoCodecNameKey));
        if (m_makesThumbnails)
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
    // folder's path holds a '%'.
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
