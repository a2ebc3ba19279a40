#include "ConvertOutputFile.h"
#include "ConvertQueue.h"
#include "ConvertRunner.h"
#include "FileHelper.h"
#include "SettingsSandbox.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::probedItem;
using testsupport::quickVideo;

namespace {

// Every entry of a folder, hidden ones included, sorted.
QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A process that runs until the object goes.
struct Sleeper {
    QProcess process;
    Sleeper()
    {
        process.start(QStringLiteral("sleep"), {QStringLiteral("300")});
        process.waitForStarted();
    }
    ~Sleeper()
    {
        process.kill();
        process.waitForFinished();
    }
    QString mark() { return testsupport::ownerMarkOf(process.processId()); }
};


} // namespace

// While a job runs its final name holds only an empty reservation and ffmpeg
// writes a hidden file beside it; after the batch only the finished file is
// there: a cancelled job, a job whose output failed its check and the jobs a
// Stop ended leave nothing, under any name.
TEST(ConvertOutputFileRun, NothingUnfinishedKeepsAName)
{
    testsupport::SettingsSandbox sandbox;
    const testsupport::DisturbedFfmpeg stand(sandbox.path(""));
    const QString clip = sandbox.path("clip.mp4");
    testsupport::makeMedia(clip, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-c:v", "mpeg4"});
    const QString longClip = sandbox.path("long.mp4");
    testsupport::makeMedia(longClip,
                           {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=300", "-c:v", "mpeg4"});
    auto longItem = [&](const QString& name) {
        auto item = probedItem(longClip, name, "mp4");
        quickVideo(*item, "1920*1080", 400);
        return item;
    };
    auto good = probedItem(clip, "good", "mp4");
    quickVideo(*good, "160*120", 400);
    auto cut = probedItem(clip, "short", "mp4");
    quickVideo(*cut, "160*120", 400);
    auto cancelled = longItem("cancelled");

    ConvertQueue queue;
    queue.setMaxConcurrentOperationCount(3);
    QSignalSpy ended(&queue, &ConvertQueue::batchEnded);
    ASSERT_TRUE(queue.startBatch({good, cut, cancelled}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled->eumCvtState() == KTStateConverting && cancelled->dProgress() > 0; },
                                30000));
    ConvertOperation* running = queue.operationForMedia(cancelled);
    const QString working = running->workingOutputPath();
    EXPECT_TRUE(QFileInfo(working).fileName().startsWith(".velmo-")) << working.toStdString();
    EXPECT_TRUE(working.endsWith("-cancelled.mp4")) << working.toStdString();
    EXPECT_GT(QFileInfo(working).size(), 0);
    EXPECT_EQ(QFileInfo(running->outputPath()).size(), 0); // the reservation
    EXPECT_TRUE(queue.cancelMedia(cancelled));
    ASSERT_TRUE(ended.wait(60000));

    EXPECT_EQ(good->eumCvtState(), KTStateFinished) << queue.operationForMedia(good)->failureReason().toStdString();
    EXPECT_TRUE(queue.operationForMedia(cut)->hasFailed());
    EXPECT_TRUE(queue.operationForMedia(cut)->failureReason().startsWith("output is 1.0 s of 6.0 s"))
        << queue.operationForMedia(cut)->failureReason().toStdString();
    EXPECT_EQ(cancelled->eumCvtState(), KTStateCancelled);
    EXPECT_EQ(entries(sandbox.videoFolder()), QStringList{"good.mp4"});
    EXPECT_EQ(queue.operationForMedia(good)->outputPath(), QDir(sandbox.videoFolder()).filePath("good.mp4"));
    EXPECT_TRUE(queue.operationForMedia(good)->workingOutputPath().isEmpty());
    EXPECT_GT(testsupport::ffprobe(QDir(sandbox.videoFolder()).filePath("good.mp4"))["format"]
                  .toObject()["duration"]
                  .toString()
                  .toDouble(),
              5.5);

    // Stop: the running job and the one waiting for its turn.
    auto first = longItem("first");
    auto second = longItem("second");
    queue.setMaxConcurrentOperationCount(1);
    ASSERT_TRUE(queue.startBatch({first, second}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return first->eumCvtState() == KTStateConverting && first->dProgress() > 0; }, 30000));
    EXPECT_GT(QFileInfo(queue.operationForMedia(first)->workingOutputPath()).size(), 0);
    queue.cancelAll();
    ASSERT_TRUE(queue.waitForDone(30000));
    EXPECT_EQ(entries(sandbox.videoFolder()), QStringList{"good.mp4"});
}

// A file that took the reserved name while the job ran is never replaced:
// the output takes the next free name.
TEST(ConvertOutputFileTest, CommitNeverReplacesAnotherFile)
{
    QTemporaryDir dir;
    ConvertOutputFile out;
    QString error;
    ASSERT_TRUE(out.prepare(dir.path(), "clip", "mp4", &error)) << error.toStdString();
    EXPECT_EQ(out.finalPath(), dir.filePath("clip.mp4"));
    writeFile(out.workingPath(), "converted");
    // Someone else's file replaces the reservation.
    ASSERT_TRUE(QFile::remove(out.finalPath()));
    writeFile(dir.filePath("clip.mp4"), "theirs");
    ASSERT_TRUE(out.commit(&error)) << error.toStdString();
    EXPECT_EQ(out.finalPath(), dir.filePath("clip(1).mp4"));
    EXPECT_EQ(readFile(dir.filePath("clip.mp4")), "theirs");
    EXPECT_EQ(readFile(dir.filePath("clip(1).mp4")), "converted");
    EXPECT_EQ(entries(dir.path()), (QStringList{"clip(1).mp4", "clip.mp4"}));

    // Two outputs of one name in one folder get two names; a discarded one
    // leaves nothing, the reservation included.
    ConvertOutputFile a, b;
    ASSERT_TRUE(a.prepare(dir.path(), "x", "mkv", &error));
    ASSERT_TRUE(b.prepare(dir.path(), "x", "mkv", &error));
    EXPECT_NE(a.finalPath(), b.finalPath());
    EXPECT_TRUE(a.workingPath().endsWith("-x.mkv"));
    b.discard();
    EXPECT_FALSE(QFileInfo::exists(b.finalPath()));
    writeFile(a.workingPath(), "a");
    ASSERT_TRUE(a.commit(&error));
    EXPECT_EQ(entries(dir.path()), (QStringList{"clip(1).mp4", "clip.mp4", "x.mkv"}));
}

// Left-overs of a process that has ended go, with the empty reservation of
// their final name; those of a running process, other users' names, links
// and anything not named like ours stay.
TEST(ConvertOutputFileTest, LeftoversOfEndedProcessesGoAtTheNextStart)
{
    QTemporaryDir dir;
    QString deadMark;
    {
        Sleeper gone;
        deadMark = gone.mark();
    }
    ASSERT_FALSE(deadMark.isEmpty());
    Sleeper alive;
    const QString liveMark = alive.mark();
    ASSERT_FALSE(liveMark.isEmpty());
    const QString ownMark = FileHelper::processOwnerMark();
    ASSERT_FALSE(ownMark.isEmpty());

    struct File {
        QString name;
        QByteArray bytes;
        bool stays;
    };
    const QString dead = ".velmo-" + deadMark;
    const File files[] = {
        {"clip.mp4", "", false}, // the reservation, made before its working file
        {dead + "-abc123-clip.mp4", "partial", false},
        {dead + "-Zz9Zz9.mkv", "partial", false},  // a name too long to carry its final name
        {dead + "-def456-kept.mp4", "partial", false},
        {"kept.mp4", "finished", true},            // not empty: not a reservation
        {".velmo-" + liveMark + "-abc123-live.mp4", "partial", true},
        {"live.mp4", "", true},
        {".velmo-" + ownMark + "-abc123-own.mp4", "partial", true},
        {dead + "-short-x.mp4", "odd", true},      // not our pattern
        {".velmo-x-y-abc123-z.mp4", "odd", true},
        {"velmo-" + deadMark + "-abc123-visible.mp4", "x", true},
        {".hidden.mp4", "user's", true},
    };
    for (const File& f : files)
        writeFile(dir.filePath(f.name), f.bytes);
    // A link named like a left-over is not followed, and its target stays.
    const QString target = dir.filePath("target.mp4");
    writeFile(target, "target");
    ASSERT_TRUE(QFile::link(target, dir.filePath(dead + "-lnk123-link.mp4")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(dead + "-dir123-folder.mp4"));

    EXPECT_EQ(ConvertOutputFile::removeLeftovers(dir.path()), 3);
    QStringList expected{"target.mp4", dead + "-lnk123-link.mp4", dead + "-dir123-folder.mp4"};
    for (const File& f : files)
        if (f.stays)
            expected << f.name;
    expected.sort();
    EXPECT_EQ(entries(dir.path()), expected);
    EXPECT_EQ(readFile(target), "target");
}
