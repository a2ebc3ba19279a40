/*
 * Sets, reads, compares and removes one extended attribute on an open descriptor; carries is built
 * on read, and only set and clear log, showing warnings and worse by default.
 */
#include "FileMark.h"

#include <QLoggingCategory>
#include <QString>

#include <cerrno>
#include <cstring>

#include <sys/xattr.h>

Q_LOGGING_CATEGORY(lcFileMark, "velmo.filemark", QtWarningMsg)

namespace {

// A mark's value is a file name.
constexpr int kNameMax = 255;

} // namespace

bool FileMark::set(int fd, const char* attribute, const QByteArray& value)
{
    if (::fsetxattr(fd, attribute, value.constData(), size_t(value.size()), 0) == 0)
        return true;
    // errno is kept before the message is built, since the string and log calls may change it.
    const int error = errno;
    qCWarning(lcFileMark).noquote() << QStringLiteral("cannot mark a file of ours (%1 = \"%2\"): %3; should this "
                                                      "run be killed, the file is not cleared at the next start")
                                           .arg(QLatin1String(attribute), QString::fromLocal8Bit(value),
                                                QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

void FileMark::clear(int fd, const char* attribute)
{
    // A missing attribute (ENODATA) or a file system without attribute support (ENOTSUP) leaves
    // nothing to take off, so neither is logged.
    if (::fremovexattr(fd, attribute) != 0 && errno != ENODATA && errno != ENOTSUP)
        qCWarning(lcFileMark) << "cannot take the mark" << attribute << "off a file:" << std::strerror(errno);
}

QByteArray FileMark::read(int fd, const char* attribute)
{
    char value[kNameMax + 1];
    const ssize_t n = ::fgetxattr(fd, attribute, value, sizeof value);
    // A 256-byte value fills the buffer and is refused as too long; failures and empty values also
    // give an empty array.
    return n > 0 && n <= kNameMax ? QByteArray(value, int(n)) : QByteArray();
}

bool FileMark::carries(int fd, const char* attribute, const QByteArray& value)
{
    return !value.isEmpty() && read(fd, attribute) == value;
}
