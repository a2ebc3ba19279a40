#include "PlaylistLibrary.h"

#include "HomeFolderOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <sys/file.h>

namespace {
// Room for the name with ".m3u8" inside the usual 255-byte file-name limit.
constexpr qsizetype kMaxNameBytes = 240;

const QByteArray kHeader = QByteArrayLiteral("#EXTM3U");

// Serialises appends within the process; flock() does it between processes.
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

// Holds an exclusive flock() on an open file for the life of the object.
class FileLock {
public:
    explicit FileLock(int fd) : m_fd(fd)
    {
        int rc;
        do {
            rc = ::flock(m_fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        m_locked = rc == 0;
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
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isFile()) {
        setError(error, QStringLiteral("%1 is not a regular file").arg(path));
        return false;
    }

    const QByteArray entry = entryForFile(filePath).toUtf8();

    QMutexLocker processLock(&g_appendMutex);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        setError(error, QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
        return false;
    }
    const FileLock fileLock(file.handle());
    if (!fileLock.isLocked()) {
        setError(error, QStringLiteral("cannot lock %1").arg(path));
        return false;
    }

    const QByteArray contents = file.readAll();
    if (listsEntry(contents, entry))
        return true;

    QByteArray out;
    if (contents.isEmpty())
        out = kHeader + '\n';
    else if (!contents.endsWith('\n'))
        out = "\n";
    out += entry + '\n';

    if (!file.seek(contents.size()) || file.write(out) != out.size() || !file.flush()) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}
