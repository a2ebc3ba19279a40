#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kBatch = QStringLiteral(VELMO_BIN_DIR "/velmo-batch");

class BatchConvert : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(home()));
        ASSERT_TRUE(QDir().mkpath(out()));
        qputenv("VELMO_HOME", QFile::encodeName(home()));
    }
    void TearDown() override { qunsetenv("VELMO_HOME"); }
    QString home() const { return dir.filePath("home"); }
    QString out() const { return dir.filePath("out"); }
    QString clip(const QString& name, int seconds = 2)
    {
        const QString path = dir.filePath(name);
        testsupport::makeMedia(path, {"-f", "lavfi", "-i", QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(seconds),
                                      "-f", "lavfi", "-i", QStringLiteral("sine=duration=%1").arg(seconds), "-c:v", "mpeg4",
                                      "-c:a", "aac", "-shortest"});
        return path;
    }
    QStringList lines(const QByteArray& output, const char* prefix) const
    {
        QStringList found;
        for (const QByteArray& l : output.split('\n'))
            if (l.startsWith(prefix))
                found << QString::fromUtf8(l);
        return found;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(BatchConvert, DryRunPrintsTheListsAndWritesNothing)
{
    const QString a = clip("a.mp4");
    const auto r = testsupport::run(kBatch, {"--dry-run", "--trim", "0.5,1.2", "--crop", "8,8,64,48", "--aspect", "2",
                                             "--profile", "MKV Matroska (mkv)", "--out", out(), a});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    const QStringList shown = lines(r.output, "/");
    ASSERT_EQ(shown.size(), 1) << r.output.toStdString();
    EXPECT_TRUE(shown[0].contains(" -ss 0.5000 -t 1.2000 -i " + a)) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("-vf crop=64:48:8:8")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("-aspect 16:9"));
    EXPECT_TRUE(shown[0].endsWith(QDir(out()).filePath("a.mkv")));
    EXPECT_TRUE(QDir(out()).isEmpty());
}

// Files and a folder converted two at a time; a file that is not media is
// named with its reason, and the exit status says something failed.
TEST_F(BatchConvert, ConvertsAndReportsEveryItem)
{
    const QString a = clip("a.mp4");
    QDir().mkpath(dir.filePath("folder/deeper"));
    testsupport::makeMedia(dir.filePath("folder/deeper/b.wav"), {"-f", "lavfi", "-i", "sine=duration=1"});
    const QString bad = dir.filePath("bad.mp4");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not media at all");
    f.close();

    const auto r = testsupport::run(kBatch, {"--jobs", "2", "--out", out(), a, dir.filePath("folder"), bad});
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    const QStringList ok = lines(r.output, "OK ");
    EXPECT_EQ(ok.size(), 2) << r.output.toStdString();
    const QStringList failed = lines(r.output, "FAILED ");
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(bad));
    EXPECT_TRUE(failed[0].contains("cannot be"));

    // The default profiles: the iPhone preset for video, AAC in M4A for audio.
    const QJsonObject video = testsupport::streamOf(testsupport::ffprobe(QDir(out()).filePath("a.mp4")), "video");
    EXPECT_EQ(video["codec_name"].toString(), "h264");
    const QJsonObject audio = testsupport::streamOf(testsupport::ffprobe(QDir(out()).filePath("b.m4a")), "audio");
    EXPECT_EQ(audio["codec_name"].toString(), "aac");
}

TEST_F(BatchConvert, BadOptionsAreRefused)
{
    const QString a = clip("a.mp4", 1);
    for (const QStringList& args : {QStringList{"--trim", "x,1", a}, QStringList{"--crop", "1,2,3", a},
                                    QStringList{"--aspect", "5", a}, QStringList{"--jobs", "0", a},
                                    QStringList{"--profile", "No Such Profile", a},
                                    QStringList{"--out", dir.filePath("missing"), a}}) {
        const auto r = testsupport::run(kBatch, args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString() << "\n" << r.output.toStdString();
    }
    EXPECT_TRUE(QDir(out()).isEmpty());
}

// Ctrl-C cancels everything: the driver ends, and no ffmpeg is left behind.
TEST_F(BatchConvert, InterruptCancelsCleanly)
{
    const QString src = dir.filePath("long.mp4");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=300", "-c:v", "mpeg4"});
    QProcess batch;
    batch.setProcessChannelMode(QProcess::MergedChannels);
    batch.start(kBatch, {"--profile", "MKV Matroska (mkv)", "--out", out(), src, src});
    ASSERT_TRUE(batch.waitForStarted());

    // Wait for the conversions' children.
    auto children = [&] { return testsupport::childProcessIds(batch.processId(), "ffmpeg"); };
    QList<qint64> running;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (running = children()).size() == 2; }, 30000))
        << batch.readAll().toStdString();
    QTest::qWait(500);
    ::kill(pid_t(batch.processId()), SIGINT);
    ASSERT_TRUE(batch.waitForFinished(20000));
    EXPECT_EQ(batch.exitCode(), 130);
    for (qint64 pid : running)
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))) << pid;
    const QByteArray output = batch.readAll();
    EXPECT_EQ(lines(output, "FAILED ").size(), 2) << output.toStdString();
}

// Characters that mean something to shells and to ffmpeg's filter syntax, in
// the source's name, its folder, the output folder and the temporary folder
// that holds the watermark picture.
TEST_F(BatchConvert, AwkwardNamesEverywhere)
{
    const QString awkward = "-a'b,c:d;e[f]g=h$i%j%d";
    const QString folder = dir.filePath(awkward);
    const QString temp = dir.filePath("tmp " + awkward);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString src = QDir(folder).filePath(awkward + ".mp4");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3", "-c:v", "mpeg4"});

    QProcess batch;
    batch.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", temp);
    batch.setProcessEnvironment(env);
    batch.start(kBatch, {"--profile", "MKV Matroska (mkv)", "--watermark", "x", "--crop", "0,0,80,60", "--out", folder,
                         src});
    ASSERT_TRUE(batch.waitForFinished(60000));
    const QByteArray output = batch.readAll();
    EXPECT_EQ(batch.exitCode(), 0) << output.toStdString();
    const QString produced = QDir(folder).filePath(awkward + ".mkv");
    EXPECT_GT(QFileInfo(produced).size(), 0) << output.toStdString();
    EXPECT_FALSE(testsupport::streamOf(testsupport::ffprobe(produced), "video").isEmpty());
    // The driver's private temporary folder is gone with it.
    EXPECT_TRUE(QDir(temp).isEmpty());
}

// A TMPDIR that names no folder: the system's temporary folder serves, and
// the watermarked item converts.
TEST_F(BatchConvert, MissingTemporaryFolderFallsBack)
{
    const QString a = clip("a.mp4", 1);
    QProcess batch;
    batch.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", dir.filePath("no/such/folder"));
    batch.setProcessEnvironment(env);
    batch.setWorkingDirectory(dir.path());
    batch.start(kBatch, {"--watermark", "x", "--out", out(), a});
    ASSERT_TRUE(batch.waitForFinished(60000));
    const QByteArray output = batch.readAll();
    EXPECT_EQ(batch.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(lines(output, "OK ").size(), 1) << output.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList({"resultWaterMark*"}).isEmpty());
}
