#include "FileMark.h"
#include "LogCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using testsupport::LogCapture;

namespace {

constexpr char kAttribute[] = "user.velmo.test";

} // namespace

// A mark is read back only with its own value and goes when cleared; a file
// that cannot take one (a file system without user attributes, a closed
// descriptor) answers false and the log says which file and why.
TEST(FileMark, MarksAndRefusals)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray own = QFile::encodeName(dir.filePath("own"));
    const int file = ::open(own.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    const int proc = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(proc, 0);
    const struct {
        const char* what;
        int fd;
        bool marked;
        const char* logged; // empty: nothing logged
    } cases[] = {
        {"a file of ours", file, true, ""},
        {"a file system without user attributes", proc, false, "cannot mark a file of ours (user.velmo.test = \"own\"): "},
        {"a closed descriptor", 9999, false, "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_EQ(FileMark::set(c.fd, kAttribute, "own"), c.marked);
        EXPECT_EQ(FileMark::carries(c.fd, kAttribute, "own"), c.marked);
        EXPECT_FALSE(FileMark::carries(c.fd, kAttribute, "other"));
        EXPECT_FALSE(FileMark::carries(c.fd, kAttribute, ""));
        EXPECT_EQ(FileMark::read(c.fd, kAttribute), c.marked ? QByteArray("own") : QByteArray());
        if (*c.logged)
            EXPECT_TRUE(log.contains(c.logged)) << log.lines().join('\n').toStdString();
        else
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
        FileMark::clear(c.fd, kAttribute);
        EXPECT_FALSE(FileMark::carries(c.fd, kAttribute, "own"));
    }
    ::close(file);
    ::close(proc);
}
