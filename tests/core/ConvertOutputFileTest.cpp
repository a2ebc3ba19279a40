#include "ConvertOutputFile.h"
#include "ConvertQueue.h"
#include "ConvertRunner.h"
#include "SettingsSandbox.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>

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
    testsupport::writeFile(out.workingPath(), "converted");
    // Someone else's file replaces the reservation.
    ASSERT_TRUE(QFile::remove(out.finalPath()));
    testsupport::writeFile(dir.filePath("clip.mp4"), "theirs");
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
    testsupport::writeFile(a.workingPath(), "a");
    ASSERT_TRUE(a.commit(&error));
    EXPECT_EQ(entries(dir.path()), (QStringList{"clip(1).mp4", "clip.mp4", "x.mkv"}));
}


// What runs of ours left unfinished goes at the next start, with the empty
// reservation of its final name; everything else stays: finished outputs
// whatever their names (also names shaped like a working file's, as a source
// or the user may give), files named like ours that no run of ours made, the
// working files of runs that still run, links and folders.
TEST(ConvertOutputFileTest, OnlyUnfinishedFilesOfEndedRunsGo)
{
    QTemporaryDir dir;
    QString deadMark;
    {
        Sleeper gone;
        deadMark = gone.mark();
    }
    ASSERT_FALSE(deadMark.isEmpty());
    const QString dead = ".velmo-" + deadMark;

    struct Run {
        QString name;
        testsupport::RunEnd end;
        bool stays;
    };
    const Run runs[] = {
        {"clip", testsupport::RunEnd::Killed, false},
        {QString(240, QLatin1Char('n')), testsupport::RunEnd::Killed, false}, // too long to carry its final name
        {"kept", testsupport::RunEnd::Committed, true},
        {".velmo-99999-1-abcdef-song", testsupport::RunEnd::Committed, true}, // a source named like a working file
        {dead + "-abc123-mysong", testsupport::RunEnd::Committed, true},      // a name the user gave, shaped the same
        {"named", testsupport::RunEnd::KilledNaming, true},
        {"live", testsupport::RunEnd::Alive, true},
    };
    QStringList staying;
    QList<pid_t> alive;
    const auto stopAlive = qScopeGuard([&alive] {
        for (pid_t pid : alive) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    });
    for (const Run& run : runs) {
        const QStringList before = entries(dir.path());
        const pid_t pid = testsupport::runInChild(dir.path(), run.name, "m4a", run.end);
        ASSERT_GT(pid, 0) << run.name.toStdString();
        if (run.end == testsupport::RunEnd::Alive)
            alive << pid;
        const QStringList after = entries(dir.path());
        for (const QString& made : after)
            if (!before.contains(made) && run.stays)
                staying << made;
    }
    // This process's own unfinished output stays too.
    ConvertOutputFile own;
    QString error;
    ASSERT_TRUE(own.prepare(dir.path(), "own", "m4a", &error)) << error.toStdString();
    staying << "own.m4a" << QFileInfo(own.workingPath()).fileName();

    // Files named like ours that no run made, links and folders.
    const QStringList byHand{"hand.mp4", dead + "-abc123-hand.mp4", dead + "-Zz9Zz9.mkv", dead + "-short-x.mp4",
                             ".velmo-x-y-abc123-z.mp4", "velmo-" + deadMark + "-abc123-visible.mp4", ".hidden.mp4"};
    for (const QString& name : byHand)
        testsupport::writeFile(dir.filePath(name), name == "hand.mp4" ? "" : "user's");
    const QString target = dir.filePath("target.mp4");
    testsupport::writeFile(target, "target");
    ASSERT_TRUE(QFile::link(target, dir.filePath(dead + "-lnk123-link.mp4")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(dead + "-dir123-folder.mp4"));
    staying << byHand << "target.mp4" << dead + "-lnk123-link.mp4" << dead + "-dir123-folder.mp4";
    staying.sort();
    ASSERT_EQ(entries(dir.path()).size(), staying.size() + 4); // two working files, two reservations

    EXPECT_EQ(ConvertOutputFile::removeLeftovers(dir.path()), 2);
    EXPECT_EQ(entries(dir.path()).join('\n').toStdString(), staying.join('\n').toStdString());
    EXPECT_EQ(readFile(dir.filePath("kept.m4a")), "output");
    EXPECT_EQ(readFile(dir.filePath(".velmo-99999-1-abcdef-song.m4a")), "output");
    EXPECT_EQ(readFile(dir.filePath(dead + "-abc123-mysong.m4a")), "output");
    EXPECT_EQ(readFile(dir.filePath("named.m4a")), "output");
    EXPECT_EQ(readFile(target), "target");
    // A second start finds nothing more to clear.
    EXPECT_EQ(ConvertOutputFile::removeLeftovers(dir.path()), 0);
}
