/*
 * Creates the objects named by Hostile, describes what sits at a path using lstat so nothing is
 * opened, runs possibly blocking work on a thread with a deadline, and wakes readers stuck on a
 * FIFO. Each creation step is written as call == 0 || fail(...), and fail puts errno's text into
 * why and answers false.
 */
#include "HostilePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Reads errno, so it must follow the failing call before anything else can change errno.
bool fail(QString* why, const QString& text)
{
    *why = text + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

bool makeHostile(Hostile kind, const QString& path, QString* why)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(why, QStringLiteral("cannot make the folder of ") + path);
    switch (kind) {
    case Hostile::Fifo:
        return ::mkfifo(native(path).constData(), 0600) == 0 || fail(why, QStringLiteral("mkfifo"));
    case Hostile::Device: {
        const QByteArray node = native(path + QStringLiteral(".target"));
        // Without the right to make nodes, mknod fails with EPERM and the link then points at
        // /dev/zero itself; any other error is reported.
        const bool made = ::mknod(node.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
        if (!made && errno != EPERM)
            return fail(why, QStringLiteral("mknod"));
        return ::symlink(made ? node.constData() : "/dev/zero", native(path).constData()) == 0
            || fail(why, QStringLiteral("symlink"));
    }
    case Hostile::Folder:
        return ::mkdir(native(path).constData(), 0700) == 0 || fail(why, QStringLiteral("mkdir"));
    case Hostile::LinkToFifo:
        // If mkfifo fails, fail yields false and && skips the symlink, so why keeps the mkfifo
        // reason.
        return (::mkfifo(native(path + QStringLiteral(".target")).constData(), 0600) == 0
                || fail(why, QStringLiteral("mkfifo")))
            && (::symlink(native(path + QStringLiteral(".target")).constData(), native(path).constData()) == 0
                || fail(why, QStringLiteral("symlink")));
    case Hostile::Oversized: {
        const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return fail(why, QStringLiteral("open"));
        // off_t(2) makes the product 2147483648 be computed in off_t; in int it would pass
        // INT_MAX. Only the size is set and no data is written.
        const bool sized = ::ftruncate(fd, off_t(2) * 1024 * 1024 * 1024) == 0;
        ::close(fd);
        return sized || fail(why, QStringLiteral("ftruncate"));
    }
    }
    return false;
}

QString describePath(const QString& path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(st.st_mode)) {
        const QString target = QFileInfo(path).symLinkTarget();
        return QStringLiteral("a link to %1, which is %2").arg(target, describePath(target));
    }
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("a device %1,%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a FIFO");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder of %1 entries")
            .arg(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size());
    if (S_ISREG(st.st_mode))
        return QStringLiteral("a file of %1 bytes").arg(qint64(st.st_size));
    return QStringLiteral("something of mode %1").arg(st.st_mode, 0, 8);
}

bool endsWithin(int ms, const std::function<void()>& work, const std::function<void()>& unblock)
{
    // The promise is shared with the thread because a detached thread may outlive this frame.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread worker([work, done] {
        work();
        done->set_value();
    });
    if (ended.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready) {
        worker.join();
        return true;
    }
    // After unblock the work gets ten more seconds. A thread that is still stuck is detached,
    // since destroying a joinable std::thread would terminate the program.
    unblock();
    // Work that still does not come back is left to the end of the program
    // rather than holding every test after it.
    if (ended.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        worker.join();
    else
        worker.detach();
    return false;
}

void releaseFifoReaders(const QStringList& paths)
{
    for (const QString& path : paths) {
        struct stat st {};
        if (::stat(native(path).constData(), &st) != 0 || !S_ISFIFO(st.st_mode))
            continue;
        // stat follows links, so LinkToFifo is covered too. With O_NONBLOCK the open fails instead
        // of waiting when no reader is there, and a waiting reader sees end of file once this
        // closes.
        const int fd = ::open(native(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace testsupport
