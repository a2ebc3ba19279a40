/*
 * Reads small files into memory only when they are regular files no larger than a caller's cap,
 * and answers what sits at a path without opening it. read() first checks with stat, then opens
 * without blocking, so a FIFO or device is never waited on, and hands the descriptor to
 * readDescriptor(), which checks again with fstat on what was actually opened. look() uses lstat
 * and then stat to tell a missing path from a link that leads nowhere. Paths into the compiled-in
 * resources go through QFile instead. Every failure can leave its reason in the optional why
 * string.
 */
#include "RegularFileReader.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isResource(const QString& path)
{
    // Resource paths are ":/..." or a case-insensitive "qrc:" prefix.
    return path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive);
}

void setWhy(QString* why, const QString& text)
{
    if (why)
        *why = text;
}

// errno must still hold the failing call's value, so this is called straight after that call.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool RegularFileReader::isRegularFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    // For resource paths the answer rests on existence alone.
    if (isResource(path)) {
        QFile file(path);
        return file.exists();
    }
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<QByteArray> RegularFileReader::read(const QString& path, qint64 maxBytes, QString* why)
{
    // A path holding a NUL would be cut short at it once encoded into a C string and so name
    // another file; it is refused instead.
    if (path.isEmpty() || path.contains(QChar(0))) {
        setWhy(why, QStringLiteral("no usable path"));
        return std::nullopt;
    }
    if (isResource(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            setWhy(why, file.errorString());
            return std::nullopt;
        }
        // The size is checked before readAll, so an oversized resource is never loaded.
        if (file.size() > maxBytes) {
            setWhy(why, QStringLiteral("larger than %1 bytes").arg(maxBytes));
            return std::nullopt;
        }
        return file.readAll();
    }

    const QByteArray native = QFile::encodeName(path);
    // A look first, so that a device is not even opened; then the check on
    // what was opened, in case the path changed in between.
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        setWhy(why, errnoText());
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        setWhy(why, QStringLiteral("not a regular file"));
        return std::nullopt;
    }
    int fd = -1;
    // O_NONBLOCK keeps open() from waiting on a FIFO that has no writer; open is retried while a
    // signal interrupts it.
    do
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        setWhy(why, errnoText());
        return std::nullopt;
    }
    // Closes the descriptor on every return path once readDescriptor has finished with it.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    return readDescriptor(fd, maxBytes, why);
}

RegularFileReader::Look RegularFileReader::look(const QString& path, qint64 maxBytes, QString* why)
{
    if (path.isEmpty() || path.contains(QChar(0))) {
        setWhy(why, QStringLiteral("no usable path"));
        return Look::Refused;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat does not follow links, so ENOENT here means nothing at all sits at the path.
    if (::lstat(native.constData(), &st) != 0) {
        if (errno == ENOENT)
            return Look::Absent;
        setWhy(why, QStringLiteral("unreadable (%1)").arg(errnoText()));
        return Look::Refused;
    }
    // stat follows the link; ENOENT now means the link exists but its target does not, which is
    // refused rather than Absent.
    if (::stat(native.constData(), &st) != 0) {
        setWhy(why, errno == ENOENT ? QStringLiteral("a link that leads nowhere")
                                    : QStringLiteral("unreadable (%1)").arg(errnoText()));
        return Look::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        setWhy(why, QStringLiteral("not a regular file"));
        return Look::Refused;
    }
    if (st.st_size > maxBytes) {
        setWhy(why, QStringLiteral("larger than %1 bytes").arg(maxBytes));
        return Look::Refused;
    }
    return Look::Usable;
}

std::optional<QByteArray> RegularFileReader::readDescriptor(int fd, qint64 maxBytes, QString* why)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setWhy(why, QStringLiteral("not a regular file"));
        return std::nullopt;
    }
    if (st.st_size > maxBytes) {
        setWhy(why, QStringLiteral("larger than %1 bytes").arg(maxBytes));
        return std::nullopt;
    }
    // Read to the end, never past the cap: the file may grow meanwhile.
    QByteArray data;
    // One byte beyond the expected size, so a file that grew, or one beyond the cap, shows up.
    // With maxBytes 100 and a 40-byte file the buffer holds 41; reads end at 40 and total stays
    // below 41.
    data.resize(qsizetype(std::min<qint64>(maxBytes + 1, st.st_size + 1)));
    qint64 total = 0;
    for (;;) {
        // A full buffer is grown unless it already holds maxBytes + 1. In the example, a file
        // grown to 41 bytes fills the buffer, which grows to min(101, 4178) = 101; reaching 101
        // then stops the loop and the file is refused.
        if (total == data.size()) {
            if (total > maxBytes)
                break;
            data.resize(qsizetype(std::min<qint64>(maxBytes + 1, total * 2 + 4096)));
        }
        // pread reads at an explicit offset, so the descriptor's current position does not matter
        // and reading always starts at byte 0.
        const ssize_t n = ::pread(fd, data.data() + total, size_t(data.size() - total), off_t(total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setWhy(why, errnoText());
            return std::nullopt;
        }
        if (n == 0)
            break;
        total += n;
    }
    if (total > maxBytes) {
        setWhy(why, QStringLiteral("larger than %1 bytes").arg(maxBytes));
        return std::nullopt;
    }
    data.truncate(qsizetype(total));
    return data;
}
