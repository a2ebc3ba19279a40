/*
 * Turns the given paths into a batch of new items, probes them through a KTMediaLoader, and
 * reports the result with finished on this object's own thread. prepare walks the folders and
 * gives each item an output name of its own. begin then hands the batch to a fresh loader with
 * this object as its delegate. The loader's callbacks arrive on its thread and are posted back as
 * queued calls; loaded sorts the items into added and failed. addPathsInBackground runs prepare on
 * m_walker and posts begin back. Until then m_walking and m_cancelledWalk let isRunning and cancel
 * work before any loader exists.
 */
#include "KTMediaAdder.h"

#include "FileHelper.h"
#include "GlobalFun.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSet>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>


KTMediaAdder::KTMediaAdder(QObject* parent)
    : QObject(parent)
{
    // Registers the failure type with Qt's meta-type system, which values of it need in order to
    // travel through queued calls.
    qRegisterMetaType<KTMediaAddFailure>();
}

KTMediaAdder::~KTMediaAdder()
{
    // A walk still running posts its batch to this object, which then drops it.
    if (m_walker.joinable())
        m_walker.join();
    if (m_loader) {
        // Clearing the delegate first waits for any callback already in progress and keeps later
        // ones from reaching an object being destroyed; only then is the batch stopped and its
        // thread awaited.
        m_loader->setDelegate(nullptr);
        m_loader->cancel();
        m_loader->waitUntilDone();
    }
}

namespace {
QString uniqueName(const QString& base, const QSet<QString>& taken)
{
    QString name = base;
    // Joined, not substituted: a name may hold "%1" or "%L2" itself.
    for (int n = 1; taken.contains(name); ++n)
        name = base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
    return name;
}
} // namespace

QString KTMediaAdder::outputNameForFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 starts the name, and no dot (-1) keeps the whole name; "movie.final.mp4"
    // gives "movie.final".
    return dot > 0 ? name.left(dot) : name;
}

QString KTMediaAdder::uniqueOutputName(const QString& base, const QStringList& taken)
{
    return uniqueName(base, QSet<QString>(taken.cbegin(), taken.cend()));
}

QStringList KTMediaAdder::collectFiles(const QStringList& paths, QList<KTMediaAddFailure>* failures,
                                       QStringList* folders, int* skipped)
{
    QStringList files;
    for (const QString& given : paths) {
        const QString path = QFileInfo(given).absoluteFilePath();
        struct stat info {};
        // lstat judges a link itself and not its target, so a link to a folder is added as a file
        // and never walked; a path that cannot be examined becomes a failure with the system's
        // error text.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            failures->append({GlobalFun::printablePath(path), QString::fromLocal8Bit(std::strerror(errno))});
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            files << path; // a file or a link of any kind, whatever its extension
            continue;
        }
        if (folders)
            folders->append(path);
        QStringList unusable;
        // Names the walk could not use come back in unusable and become failures with the shared
        // reason.
        files << GlobalFun::fileListAtDirenctory(path, GlobalFun::getSupportedFmts(), &unusable, skipped);
        for (const QString& name : std::as_const(unusable))
            failures->append({name, QString::fromLatin1(GlobalFun::kUnusableFileNameReason)});
    }
    return files;
}

QStringList KTMediaAdder::carriedPaths(const QList<QByteArray>& nativePaths, QList<KTMediaAddFailure>* failures)
{
    QStringList paths;
    for (const QByteArray& native : nativePaths) {
        if (FileHelper::isCarriedPath(native))
            paths << QFile::decodeName(native);
        else
            failures->append(
                {GlobalFun::printableNativePath(native), QString::fromLatin1(GlobalFun::kUnusableFileNameReason)});
    }
    return paths;
}

KTMediaAdder::Prepared KTMediaAdder::prepare(const QStringList& paths, const QStringList& takenNames,
                                             const QList<KTMediaAddFailure>& unusable)
{
    Prepared p;
    p.failures = unusable;
    const QStringList files = collectFiles(paths, &p.failures, &p.folders);

    // Every new item gets a name of its own, within the list and the batch.
    // One set for the whole batch: making the set anew for each file made a
    // folder of thousands take seconds.
    QSet<QString> taken(takenNames.cbegin(), takenNames.cend());
    for (const QString& file : files) {
        auto item = KTMedia::create();
        item->setFilePath(file);
        const QString name = uniqueName(outputNameForFile(file), taken);
        item->setStrOutFileName(name);
        // Adding each name as it is given makes the next file with the same base take the next
        // number: two files named clip, with "clip" already listed, become "clip(1)" and
        // "clip(2)".
        taken.insert(name);
        p.batch << item;
    }
    return p;
}

void KTMediaAdder::begin(Prepared prepared)
{
    // Runs on this object's thread. A walk cancelled meanwhile ends here with no items but the
    // failures already found; no loader is made, so isRunning turns false.
    m_walking = false;
    m_failures = std::move(prepared.failures);
    m_folders = std::move(prepared.folders);
    if (m_cancelledWalk) {
        m_cancelledWalk = false;
        Q_EMIT finished({}, m_failures);
        return;
    }
    // A new loader for each batch; holding it in m_loader is what keeps isRunning true until
    // loaded.
    m_loader = KTMediaLoader::create();
    m_loader->setMakesThumbnails(m_makesThumbnails);
    m_loader->setDelegate(this);
    m_loader->loadMediasWithMediaArray(prepared.batch);
}

int KTMediaAdder::addPaths(const QStringList& paths, const QStringList& takenNames,
                           const QList<KTMediaAddFailure>& unusable)
{
    if (isRunning())
        return -1;
    Prepared prepared = prepare(paths, takenNames, unusable);
    const int count = int(prepared.batch.size());
    begin(std::move(prepared));
    return count;
}

bool KTMediaAdder::addPathsInBackground(const QStringList& paths, const QStringList& takenNames,
                                        const QList<KTMediaAddFailure>& unusable)
{
    if (isRunning())
        return false;
    if (m_walker.joinable())
        m_walker.join(); // the last walk, long over
    m_walking = true;
    m_cancelledWalk = false;
    // The lists are captured by value because the caller's may be gone before the thread runs.
    // prepare is static and touches no member, so only the posted begin uses the object, and it
    // does so on the object's own thread.
    m_walker = std::thread([this, paths, takenNames, unusable] {
        Prepared prepared = prepare(paths, takenNames, unusable);
        QMetaObject::invokeMethod(
            this, [this, prepared = std::move(prepared)]() mutable { begin(std::move(prepared)); },
            Qt::QueuedConnection);
    });
    return true;
}

void KTMediaAdder::cancel()
{
    // A walk cannot be interrupted, so it is only marked and begin drops its result; a loading
    // batch is cancelled in the loader, which completes with the items up to the point where it
    // stopped.
    if (m_walking)
        m_cancelledWalk = true;
    if (m_loader)
        m_loader->cancel();
}

void KTMediaAdder::mediaLoaderDidReceiveProgress(KTMediaLoader*, double progress)
{
    // Called on the loader's thread; the queued call emits progressChanged on this object's
    // thread.
    QMetaObject::invokeMethod(this, [this, progress] { Q_EMIT progressChanged(progress); }, Qt::QueuedConnection);
}

void KTMediaAdder::mediaLoaderDidCompleteLoadMediasFailedIndex(const QList<KTMediaPtr>& medias,
                                                               const std::optional<QList<int>>& failedIndex)
{
    // No list of failures counts as none failed.
    const QList<int> failed = failedIndex.value_or(QList<int>());
    // Also for an empty batch, which completes on this thread at once.
    QMetaObject::invokeMethod(this, [this, medias, failed] { loaded(medias, failed); }, Qt::QueuedConnection);
}

void KTMediaAdder::loaded(const QList<KTMediaPtr>& medias, const QList<int>& failed)
{
    // Moving the loader out makes isRunning false before finished is emitted, so a slot of
    // finished may start the next batch. The wait lets the loader's thread end before this last
    // reference is dropped.
    std::shared_ptr<KTMediaLoader> loader = std::move(m_loader);
    loader->waitUntilDone();
    QList<KTMediaPtr> added;
    // After a cancel, medias holds only the items reached, so the rest appear in neither list; a
    // failed item takes the loader's recorded reason.
    for (int i = 0; i < medias.size(); ++i) {
        if (failed.contains(i))
            m_failures.append({GlobalFun::printablePath(medias[i]->filePath()), loader->failureReasonForMedia(medias[i])});
        else
            added << medias[i];
    }
    Q_EMIT finished(added, m_failures);
}
