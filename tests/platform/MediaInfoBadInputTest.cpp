#include "MVMediaInfo.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray randomBytes(int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (char& c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

struct BadInput {
    const char* name;
    const char* fileName;
    std::function<void(const QString& path)> make;
    const char* expectedWords; // a part of the message that names the cause
};

void PrintTo(const BadInput& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

class MediaInfoBadInput : public testing::TestWithParam<BadInput> {};

// Every bad input ends in an error that names the cause, never in a crash or a
// hang, and leaves the item's facts alone.
TEST_P(MediaInfoBadInput, FailsWithAReason)
{
    const BadInput& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(c.fileName);
    c.make(path);

    FFMpegInit();
    MVMediaInfoItem item;
    item.setFilePath(path);
    QString error;
    EXPECT_FALSE(MVMediaInfo::dumpMediaInfo(item, &error));
    EXPECT_TRUE(error.contains(QLatin1String(c.expectedWords))) << error.toStdString();
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(item.duration(), 0.0);
    EXPECT_EQ(item.pixWidth(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, MediaInfoBadInput,
    testing::Values(
        BadInput{"Missing", "missing.mp4", [](const QString&) {}, "does not exist"},
        BadInput{"Empty", "empty.mp4", [](const QString& p) { writeFile(p, {}); }, "is empty"},
        BadInput{"RandomBytes", "noise.mp4", [](const QString& p) { writeFile(p, randomBytes(64 * 1024)); },
                 "cannot be"},
        BadInput{"Truncated", "truncated.mp4",
                 [](const QString& p) {
                     // ffmpeg writes the index at the end: cutting the file loses it.
                     const QString whole = p + ".whole.mp4";
                     testsupport::makeMedia(whole, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2",
                                                    "-c:v", "mpeg4"});
                     QFile src(whole);
                     ASSERT_TRUE(src.open(QIODevice::ReadOnly));
                     writeFile(p, src.read(src.size() / 2));
                 },
                 "cannot be"},
        BadInput{"TextAsMkv", "notes.mkv",
                 [](const QString& p) { writeFile(p, QByteArray("just some notes\n").repeated(100)); },
                 "cannot be"},
        BadInput{"SubtitlesOnly", "words.srt",
                 [](const QString& p) { writeFile(p, "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n"); },
                 "neither audio nor video"},
        BadInput{"Folder", "x.mp4", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }, "not a regular file"},
        BadInput{"Fifo", "x.mp4",
                 [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
                 "not a regular file"}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST(MediaInfoBadInputPath, EmptyPathIsRefused)
{
    MVMediaInfoItem item;
    QString error;
    EXPECT_FALSE(MVMediaInfo::dumpMediaInfo(item, &error));
    EXPECT_FALSE(error.isEmpty());
}
