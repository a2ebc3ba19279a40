#include "PlaylistLibrary.h"

#include "HomeFolderOverride.h"
#include "RegularFileReader.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Room for the name with ".m3u8" inside the usual 255-byte file-name limit.
constexpr qsizetype kMaxNameBytes = 240;

const QByteArray kHeader = QByteArrayLiteral("#EXTM3U");

// Serialises appends within the process; flock() does it between processes.
// It also guards g_heldPlaylists.
QMutex g_appendMutex;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString defaultMusicFolder()
{
    // An injected home folder moves the music folder with it: nothing of the
    // real user's is touched then.
    const QString home = HomeFolderOverride::get();
    if (!home.isEmpty())
        return QDir(home).filePath(QStringLiteral("Music"));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (folder.isEmpty())
        folder = QDir::home().filePath(QStringLiteral("Music"));
    return folder;
}

// Playlists whose lock another program kept past the wait: the next adds
// try the lock once instead of waiting again, so that a held playlist costs
// one wait per run, not one per file.
QSet<QString> g_heldPlaylists;

// Holds an exclusive flock() on an open file for the life of the object. It
// is waited for up to waitMs; whoever holds it longer gets the file to itself.
class FileLock {
public:
    FileLock(int fd, int waitMs) : m_fd(fd)
    {
        const QDeadlineTimer deadline(waitMs);
        for (;;) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_locked = true;
                return;
            }
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK || deadline.hasExpired())
                return;
            QThread::msleep(std::min<qint64>(20, std::max<qint64>(1, deadline.remainingTime())));
        }
    }
    ~FileLock()
    {
        if (m_locked)
            ::flock(m_fd, LOCK_UN);
    }
    bool isLocked() const { return m_locked; }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd;
    bool m_locked = false;
};

bool writeAllAt(int fd, const QByteArray& bytes, qint64 offset)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool listsEntry(const QByteArray& contents, const QByteArray& entry)
{
    for (QByteArray line : contents.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line == entry)
            return true;
    }
    return false;
}
} // namespace

PlaylistLibrary::PlaylistLibrary(const QString& musicFolder)
    : m_musicFolder(musicFolder.isEmpty() ? defaultMusicFolder() : musicFolder)
{
}

QString PlaylistLibrary::musicFolder() const
{
    return m_musicFolder;
}

QString PlaylistLibrary::playlistsFolder() const
{
    return QDir(m_musicFolder).filePath(QStringLiteral("Playlists"));
}

QString PlaylistLibrary::safePlaylistName(const QString& playlistName)
{
    QString name;
    name.reserve(playlistName.size());
    for (const QChar c : playlistName)
        name.append(c == u'/' || c.category() == QChar::Other_Control ? QChar(u'_') : c);
    name = name.trimmed();

    // Cut whole characters (never half a surrogate pair) until it fits.
    while (name.toUtf8().size() > kMaxNameBytes) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    name = name.trimmed();

    if (name == u"." || name == u"..")
        return QString();
    return name;
}

QString PlaylistLibrary::playlistPath(const QString& safeName) const
{
    return QDir(playlistsFolder()).filePath(safeName + QStringLiteral(".m3u8"));
}

QString PlaylistLibrary::entryForFile(const QString& filePath)
{
    const QString absolute = QDir::cleanPath(QFileInfo(filePath).absoluteFilePath());
    // A line break in a file name would split the entry into two lines (or
    // forge a directive): such a file is listed as an encoded file URL.
    if (absolute.contains(u'\n') || absolute.contains(u'\r'))
        return QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded);
    return absolute;
}

bool PlaylistLibrary::addFile(const QString& safeName, const QString& filePath, QString* error) const
{
    if (safeName.isEmpty() || safeName != safePlaylistName(safeName)) {
        setError(error, QStringLiteral("unusable playlist name \"%1\"").arg(safeName));
        return false;
    }
    if (filePath.isEmpty()) {
        setError(error, QStringLiteral("no file to add to playlist \"%1\"").arg(safeName));
        return false;
    }
    const QString folder = playlistsFolder();
    if (!QDir().mkpath(folder)) {
        setError(error, QStringLiteral("cannot create folder %1").arg(folder));
        return false;
    }
    const QString path = playlistPath(safeName);
    // Only a regular file within the cap is opened: a FIFO, a device or a
    // folder there is never waited on, read or replaced.
    QString why;
    if (RegularFileReader::look(path, kMaxPlaylistBytes, &why) == RegularFileReader::Look::Refused) {
        setError(error, QStringLiteral("%1 is %2").arg(path, why));
        return false;
    }

    const QByteArray entry = entryForFile(filePath).toUtf8();

    QMutexLocker processLock(&g_appendMutex);
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        setError(error, QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, QStringLiteral("%1 is not a regular file").arg(path));
        return false;
    }
    const bool heldBefore = g_heldPlaylists.contains(path);
    const FileLock fileLock(fd, heldBefore ? 0 : kLockWaitMs);
    if (!fileLock.isLocked()) {
        g_heldPlaylists.insert(path);
        setError(error, heldBefore ? QStringLiteral("%1 is still locked by another program").arg(path)
                                   : QStringLiteral("%1 stayed locked by another program for %2 ms")
                                         .arg(path)
                                         .arg(kLockWaitMs));
        return false;
    }
    g_heldPlaylists.remove(path);

    const std::optional<QByteArray> contents = RegularFileReader::readDescriptor(fd, kMaxPlaylistBytes, &why);
    if (!contents) {
        setError(error, QStringLiteral("%1 is %2").arg(path, why));
        return false;
    }
    if (listsEntry(*contents, entry))
        return true;

    QByteArray out;
    if (contents->isEmpty())
        out = kHeader + '\n';
    else if (!contents->endsWith('\n'))
        out = "\n";
    out += entry + '\n';

    if (!writeAllAt(fd, out, contents->size())) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return true;
}
