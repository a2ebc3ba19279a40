// Data files are read only when they are regular files within their cap:
// nothing at their path (a FIFO nobody writes to, a link to an endless
// device) can make a reader wait or read without end.
#include "RegularFileReader.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(RegularFileReader, ReadsOnlyRegularFilesWithinTheCap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray text = "[{\"name\": \"x\"}]";
    testsupport::writeFile(dir.filePath("list.json"), text);
    testsupport::writeFile(dir.filePath("empty.json"), {});
    testsupport::writeFile(dir.filePath("big.json"), QByteArray(101, 'x'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.json")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.json")));
    ASSERT_TRUE(QFile::link(dir.filePath("fifo.json"), dir.filePath("to fifo.json")));
    ASSERT_TRUE(QFile::link(dir.filePath("list.json"), dir.filePath("to list.json")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder.json")));
    ASSERT_TRUE(QFile::link(dir.filePath("missing.json"), dir.filePath("to nothing.json")));
    using Look = RegularFileReader::Look;

    const struct {
        QString path;
        std::optional<QByteArray> read;
        Look look;
    } cases[] = {
        {dir.filePath("list.json"), text, Look::Usable},
        {dir.filePath("to list.json"), text, Look::Usable},
        {dir.filePath("empty.json"), QByteArray(), Look::Usable},
        {dir.filePath("big.json"), std::nullopt, Look::Refused},
        {dir.filePath("fifo.json"), std::nullopt, Look::Refused},
        {dir.filePath("to fifo.json"), std::nullopt, Look::Refused},
        {dir.filePath("zero.json"), std::nullopt, Look::Refused},
        {"/dev/zero", std::nullopt, Look::Refused},
        {"/dev/null", std::nullopt, Look::Refused},
        {dir.filePath("folder.json"), std::nullopt, Look::Refused},
        {dir.filePath("to nothing.json"), std::nullopt, Look::Refused},
        {dir.filePath("missing.json"), std::nullopt, Look::Absent},
        {QString(), std::nullopt, Look::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString why;
        const std::optional<QByteArray> read = RegularFileReader::read(c.path, 100, &why);
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(why.isEmpty(), c.read.has_value()) << why.toStdString();
        EXPECT_EQ(RegularFileReader::isRegularFile(c.path),
                  c.read.has_value() || c.path == dir.filePath("big.json"));
        // The look before a library opens the path gives the same verdict
        // without opening anything; only a missing file may still be made.
        why.clear();
        EXPECT_EQ(RegularFileReader::look(c.path, 100, &why), c.look);
        EXPECT_EQ(why.isEmpty(), c.look != Look::Refused) << why.toStdString();
    }
    // Exactly the cap is within it.
    EXPECT_EQ(RegularFileReader::read(dir.filePath("big.json"), 101), QByteArray(101, 'x'));
}
