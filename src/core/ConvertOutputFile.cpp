#include "ConvertOutputFile.h"

#include "FileHelper.h"
#include "FileMark.h"
#include "GlobalFun.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kNameMax = 255;

// The extended attribute that marks a working file, and the reservation made
// for it, as made by a run of ours. Its value is the working file's own name:
// a committed output bears another name, so even a mark that outlived its
// removal never makes a finished file look unfinished. A name alone proves
// nothing (a source or the user may choose any name, ours included), so
// nothing without this mark is ever taken for a left-over.
constexpr char kWorkingAttribute[] = "user.velmo.working";

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString randomLetters(int count)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString text;
    for (int i = 0; i < count; ++i)
        text += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return text;
}

// Moves from to to unless something exists at to (errno EEXIST then).
// File systems without an atomic form get the closest one they allow.
bool renameWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

// A working file's name: ".velmo-<pid>-<start>-XXXXXX" then "-<final name>"
// or ".<ext>". Answers the owner mark; false for any other name.
bool parseWorkingName(const QByteArray& name, QByteArray* mark)
{
    const QByteArray prefix(ConvertOutputFile::kWorkingPrefix);
    if (!name.startsWith(prefix))
        return false;
    const QList<QByteArray> parts = name.mid(prefix.size()).split('-');
    if (parts.size() < 3)
        return false;
    *mark = parts[0] + '-' + parts[1];
    const QByteArray rest = name.mid(prefix.size() + mark->size() + 1);
    if (rest.size() < 8)
        return false;
    for (int i = 0; i < 6; ++i) {
        const char c = rest[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return rest[6] == '-' || rest[6] == '.';
}

// True when name is a working file's name whose owner no longer runs.
bool ownerHasEnded(const QByteArray& name)
{
    QByteArray mark;
    return parseWorkingName(name, &mark) && FileHelper::ownerMarkHasEnded(mark);
}

// Opens a regular file of this user in the folder without following a link;
// -1 for anything else.
int openOwnFile(int dirFd, const QByteArray& name, struct stat* st)
{
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || st->st_uid != ::geteuid())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

ConvertOutputFile::~ConvertOutputFile()
{
    if (!m_committed)
        discard();
    releaseLock();
}

bool ConvertOutputFile::prepare(const QString& folder, const QString& name, const QString& ext, QString* error)
{
    discard();
    m_committed = false;
    m_ext = ext;
    int reservedFd = -1;
    if (!reserve(folder, name, ext, &reservedFd, error))
        return false;
    const bool made = makeWorkingFile(error);
    if (made)
        FileMark::set(reservedFd, kWorkingAttribute, QFile::encodeName(QFileInfo(m_workingPath).fileName()));
    ::close(reservedFd);
    if (!made) {
        discard();
        return false;
    }
    return true;
}

// Another job may take the same free name at the same moment: the name is
// claimed by creating the file exclusively, and looked for again when someone
// was first.
bool ConvertOutputFile::reserve(const QString& folder, const QString& name, const QString& ext, int* fd,
                                QString* error)
{
    const QString wanted = QDir(folder).filePath(name + QLatin1Char('.') + ext);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString candidate = GlobalFun::makeSureFullPathIdenticalAndHaveExtention(wanted, ext);
        if (candidate.isEmpty())
            break;
        const QByteArray native = QFile::encodeName(candidate);
        *fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (*fd >= 0) {
            struct stat st {};
            ::fstat(*fd, &st);
            m_finalPath = candidate;
            m_reservedDev = st.st_dev;
            m_reservedIno = st.st_ino;
            m_reserved = true;
            return true;
        }
        if (errno != EEXIST) {
            *error = QStringLiteral("cannot create \"%1\": %2").arg(candidate, systemError());
            return false;
        }
    }
    *error = QStringLiteral("no free output name for \"%1\"").arg(wanted);
    return false;
}

bool ConvertOutputFile::makeWorkingFile(QString* error)
{
    const QString mark = FileHelper::processOwnerMark();
    const QString folder = QFileInfo(m_finalPath).absolutePath();
    const QString finalName = QFileInfo(m_finalPath).fileName();
    // Without a mark no later start could tell the file's owner has gone; it
    // then carries only the process id and is never taken for a left-over.
    const QString owner = mark.isEmpty() ? QStringLiteral("p%1").arg(::getpid()) : mark;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString stem = QLatin1String(kWorkingPrefix) + owner + QLatin1Char('-') + randomLetters(6);
        QString fileName = stem + QLatin1Char('-') + finalName;
        if (QFile::encodeName(fileName).size() > kNameMax)
            fileName = stem + QLatin1Char('.') + m_ext;
        const QString path = folder + QLatin1Char('/') + fileName;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // The lock says the owner still runs where its pid can't (another
            // pid namespace sharing the folder); it ends with the process.
            ::flock(fd, LOCK_SH);
            FileMark::set(fd, kWorkingAttribute, QFile::encodeName(fileName));
            m_lockFd = fd;
            m_workingPath = path;
            return true;
        }
        if (errno != EEXIST) {
            *error = QStringLiteral("cannot create a working file in \"%1\": %2").arg(folder, systemError());
            return false;
        }
    }
    *error = QStringLiteral("no free working file name in \"%1\"").arg(folder);
    return false;
}

bool ConvertOutputFile::reservationIsOurs() const
{
    if (!m_reserved)
        return false;
    struct stat st {};
    return ::lstat(QFile::encodeName(m_finalPath).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0
        && st.st_dev == m_reservedDev && st.st_ino == m_reservedIno;
}

void ConvertOutputFile::dropReservation()
{
    if (reservationIsOurs())
        ::unlink(QFile::encodeName(m_finalPath).constData());
    m_reserved = false;
}

void ConvertOutputFile::releaseLock()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

bool ConvertOutputFile::commit(QString* error)
{
    if (m_committed)
        return true;
    if (m_workingPath.isEmpty()) {
        *error = QStringLiteral("there is no output to keep");
        return false;
    }
    const QByteArray working = QFile::encodeName(m_workingPath);
    QString target = m_finalPath;
    const QString wanted = m_finalPath;
    dropReservation();
    for (int attempt = 0; attempt < 1000 && !target.isEmpty(); ++attempt) {
        if (renameWithoutReplacing(working, QFile::encodeName(target))) {
            m_finalPath = target;
            m_workingPath.clear();
            m_committed = true;
            // The file is an output now: it keeps nothing of a working file.
            FileMark::clear(m_lockFd, kWorkingAttribute);
            releaseLock();
            return true;
        }
        if (errno != EEXIST)
            break;
        // Someone put a file under the name meanwhile: it stays, ours takes the next free name.
        target = GlobalFun::makeSureFullPathIdenticalAndHaveExtention(wanted, m_ext);
    }
    *error = QStringLiteral("cannot name the output \"%1\": %2").arg(target, systemError());
    return false;
}

void ConvertOutputFile::discard()
{
    if (!m_workingPath.isEmpty()) {
        struct stat st {};
        const QByteArray working = QFile::encodeName(m_workingPath);
        if (::lstat(working.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(working.constData());
        m_workingPath.clear();
    }
    releaseLock();
    dropReservation();
}

int ConvertOutputFile::removeLeftovers(const QString& folder)
{
    if (folder.isEmpty())
        return 0;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir))
        names << QByteArray(entry->d_name);
    int removed = 0;
    // The working files first.
    for (const QByteArray& name : std::as_const(names)) {
        if (!ownerHasEnded(name))
            continue;
        struct stat st {};
        const int fd = openOwnFile(dirFd, name, &st);
        if (fd < 0)
            continue;
        // A live owner holds its lock, also one whose pid means nothing here.
        if (FileMark::carries(fd, kWorkingAttribute, name) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::unlinkat(dirFd, name.constData(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    // Then the empty files that held final names: each is marked with the name
    // of its working file, and goes once that file is gone and its run has ended.
    for (const QByteArray& name : std::as_const(names)) {
        struct stat st {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_size != 0 || st.st_uid != ::geteuid())
            continue;
        const int fd = openOwnFile(dirFd, name, &st);
        if (fd < 0)
            continue;
        const QByteArray working = FileMark::read(fd, kWorkingAttribute);
        struct stat gone {};
        if (st.st_size == 0 && working != name && !working.contains('/') && ownerHasEnded(working)
            && ::fstatat(dirFd, working.constData(), &gone, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            ::unlinkat(dirFd, name.constData(), 0);
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

int ConvertOutputFile::removeLeftoversInOutputFolders(const QStringList& moreFolders)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QStringList folders = moreFolders;
    for (const char* key : {SettingsKeys::AppVideoOutputFolderKey, SettingsKeys::AppAudioOutputFolderKey})
        folders << defaults.stringForKey(QLatin1String(key));
    QSet<QString> seen;
    int removed = 0;
    for (const QString& folder : std::as_const(folders)) {
        if (folder.isEmpty())
            continue;
        const QString clean = QDir(folder).absolutePath();
        if (seen.contains(clean))
            continue;
        seen.insert(clean);
        removed += removeLeftovers(clean);
    }
    return removed;
}
