#include "ProcessTempFolder.h"

#include "FileMark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

thread_local bool t_removeFailed = false;

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    if (::remove(path) != 0 && errno != ENOENT)
        t_removeFailed = true;
    return 0;
}

bool removeTreeAt(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0)
        return false;
    t_removeFailed = false;
    if (::nftw(native.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) != 0)
        return false;
    return !t_removeFailed;
}

constexpr char kTempPrefix[] = "velmo-";

// The extended attribute that marks a private folder as made by a process of
// ours; its value is the folder's own name. A name alone proves nothing (the
// user may name a folder anything), so an unmarked folder is never cleared.
constexpr char kPrivateAttribute[] = "user.velmo.private";

// The start time of a process (clock ticks after boot, field 22 of
// /proc/<pid>/stat). Together with the pid it names one process for good: a
// pid used again later belongs to a process that started later.
enum class ProcessLookup { Found, Gone, Unknown };

ProcessLookup processStartTime(long long pid, unsigned long long* startTime)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ESRCH ? ProcessLookup::Gone : ProcessLookup::Unknown;
    char text[1024];
    ssize_t n;
    do {
        n = ::read(fd, text, sizeof text - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return ProcessLookup::Unknown;
    text[n] = '\0';
    // The command name (field 2) may hold blanks and parentheses: count the
    // fields from the last ')'.
    const char* p = std::strrchr(text, ')');
    if (!p)
        return ProcessLookup::Unknown;
    for (int field = 2; field < 22; ++field) {
        p = std::strchr(p + 1, ' ');
        if (!p)
            return ProcessLookup::Unknown;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(p + 1, &end, 10);
    if (errno != 0 || end == p + 1)
        return ProcessLookup::Unknown;
    *startTime = value;
    return ProcessLookup::Found;
}

bool allDigits(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 20)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The owner mark ("<pid>-<start time>") of a folder named
// "velmo-<mark>-XXXXXX" (mkdtemp's six letters and digits); empty for any
// other name.
QByteArray ownerOf(const QByteArray& name)
{
    if (!name.startsWith(kTempPrefix))
        return QByteArray();
    const QByteArray rest = name.mid(int(sizeof kTempPrefix) - 1);
    const qsizetype cut = rest.lastIndexOf('-');
    if (cut < 0 || rest.size() - cut - 1 != 6)
        return QByteArray();
    for (char c : rest.mid(cut + 1)) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return QByteArray();
    }
    return rest.left(cut);
}

struct PrivateTempFolder {
    QString path;
    int lockFd = -1; // held for the process's life: a shared lock on the folder
    PrivateTempFolder& operator=(PrivateTempFolder&& other) noexcept
    {
        std::swap(path, other.path);
        std::swap(lockFd, other.lockFd);
        return *this;
    }
    PrivateTempFolder()
    {
        // QDir::tempPath() is empty when TMPDIR names no folder: use /tmp then,
        // never the root of the file system.
        QString base = QDir::tempPath();
        if (base.isEmpty() || !QFileInfo(base).isDir())
            base = QStringLiteral("/tmp");
        // The name carries the owner (pid and start time), so that a later
        // process can tell a folder left by one that died from a live one's.
        // Without /proc the owner can't be told: the plain name is never
        // taken for a left-over one.
        const QString mark = ProcessTempFolder::ownerMark();
        const bool named = !mark.isEmpty();
        const QString name = QLatin1String(kTempPrefix) + (named ? mark + QLatin1Char('-') : QString())
            + QStringLiteral("XXXXXX");
        QByteArray pattern = QFile::encodeName(base + QLatin1Char('/') + name);
        if (!::mkdtemp(pattern.data()))
            return;
        path = QFile::decodeName(pattern);
        // The lock speaks for the owner where its pid can't (a process in
        // another pid namespace sharing this folder): it ends with the process.
        lockFd = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (lockFd >= 0) {
            ::flock(lockFd, LOCK_SH);
            // Without user attributes (some file systems) the folder is never
            // taken for a left-over: the safe side.
            FileMark::set(lockFd, kPrivateAttribute, QFile::encodeName(QFileInfo(path).fileName()));
        }
        if (named)
            ProcessTempFolder::removeStaleFolders(base);
    }
    ~PrivateTempFolder()
    {
        removeTreeAt(path);
        if (lockFd >= 0)
            ::close(lockFd);
    }
};

} // namespace

QString ProcessTempFolder::path()
{
    static PrivateTempFolder folder;
    static QMutex lock;
    QMutexLocker locker(&lock);
    // A folder that could not be made (a full disk, a bad TMPDIR) is tried
    // again the next time it is needed.
    if (folder.path.isEmpty())
        folder = PrivateTempFolder();
    return folder.path;
}

int ProcessTempFolder::removeStaleFolders(const QString& parent)
{
    if (parent.isEmpty())
        return 0;
    if (ownerMark().isEmpty())
        return 0; // no /proc: no owner can be proven gone
    DIR* dir = ::opendir(QFile::encodeName(parent).constData());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        const QByteArray owner = ownerOf(name);
        if (owner.isEmpty())
            continue;
        // Opened without following a link: a link named like ours is never entered.
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        const bool stale = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
            && FileMark::carries(fd, kPrivateAttribute, name) && ownerMarkHasEnded(owner);
        // A live owner holds its lock, also one whose pid means nothing here.
        if (stale && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && removeTreeAt(QFile::decodeName(QFile::encodeName(parent) + '/' + name)))
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

QString ProcessTempFolder::ownerMark()
{
    unsigned long long start = 0;
    if (processStartTime(::getpid(), &start) != ProcessLookup::Found)
        return QString();
    return QStringLiteral("%1-%2").arg(::getpid()).arg(start);
}

bool ProcessTempFolder::ownerMarkHasEnded(const QByteArray& mark)
{
    const QList<QByteArray> parts = mark.split('-');
    if (parts.size() != 2 || !allDigits(parts[0]) || !allDigits(parts[1]))
        return false;
    bool okPid = false, okStart = false;
    const long long pid = parts[0].toLongLong(&okPid);
    const unsigned long long start = parts[1].toULongLong(&okStart);
    if (!okPid || !okStart || pid <= 0)
        return false;
    unsigned long long ownStart = 0;
    if (processStartTime(::getpid(), &ownStart) != ProcessLookup::Found)
        return false; // no /proc: no owner can be proven gone
    // Gone: no such process, or the pid now names a process that started at another time.
    unsigned long long running = 0;
    const ProcessLookup owner = processStartTime(pid, &running);
    return owner == ProcessLookup::Gone || (owner == ProcessLookup::Found && running != start);
}

QString ProcessTempFolder::makeFile(const QString& prefix, const QString& suffix)
{
    const QString folder = path();
    if (folder.isEmpty() || prefix.contains(QLatin1Char('/')) || suffix.contains(QLatin1Char('/')))
        return QString();
    const QByteArray encodedSuffix = QFile::encodeName(suffix);
    QByteArray pattern = QFile::encodeName(folder + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX"))
        + encodedSuffix;
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(encodedSuffix.size()));
    if (fd < 0)
        return QString();
    ::close(fd);
    return QFile::decodeName(pattern);
}

bool ProcessTempFolder::removeTree(const QString& path)
{
    return removeTreeAt(path);
}
