#include "ConvertOperation.h"
#include "ConvertRunner.h"
#include "LogCapture.h"
#include "SettingsKeys.h"
#include "SettingsSandbox.h"
#include "ScopedBridgeFakes.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using testsupport::probedItem;
using testsupport::runJobs;
using testsupport::quickVideo;

namespace {

void setSync(bool on)
{
    UserDefaults::standardUserDefaults().setObject(QString::fromLatin1(SettingsKeys::AppBSyncToiTunesKey), on);
}

QJsonObject videoStream(const QString& path)
{
    return testsupport::streamOf(testsupport::ffprobe(path), "video");
}

double formatDuration(const QString& path)
{
    return testsupport::ffprobe(path)["format"].toObject()["duration"].toString().toDouble();
}

class ConvertRun : public testing::Test {
protected:
    void SetUp() override { setSync(false); }
    testsupport::SettingsSandbox sandbox;
};

} // namespace

// Two jobs at once: each item goes 0, 1, 5 and its file holds what was asked.
TEST_F(ConvertRun, TwoJobsAtOnce)
{
    const QString src = sandbox.path("src.mp4");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-f", "lavfi", "-i",
                                 "sine=duration=3", "-c:v", "mpeg4", "-c:a", "aac", "-shortest"});
    auto a = probedItem(src, "a", "mp4");
    auto b = probedItem(src, "b", "mkv");
    quickVideo(*a, "160*120");
    quickVideo(*b, "176*144");
    ConvertOperation jobA(a), jobB(b);
    QList<int> statesA, statesB;
    auto record = [](QList<int>& seen, int state) {
        if (seen.isEmpty() || seen.last() != state)
            seen << state;
    };
    record(statesA, a->eumCvtState());
    record(statesB, b->eumCvtState());
    runJobs({&jobA, &jobB}, 2, [&] {
        record(statesA, a->eumCvtState());
        record(statesB, b->eumCvtState());
    });
    record(statesA, a->eumCvtState());
    record(statesB, b->eumCvtState());
    EXPECT_EQ(statesA, (QList<int>{0, 1, 5}));
    EXPECT_EQ(statesB, (QList<int>{0, 1, 5}));
    EXPECT_EQ(a->dProgress(), 100.0f);

    const QJsonObject va = videoStream(jobA.outputPath());
    EXPECT_EQ(va["codec_name"].toString(), "mpeg4");
    EXPECT_EQ(va["width"].toInt(), 160);
    EXPECT_EQ(va["height"].toInt(), 120);
    EXPECT_EQ(videoStream(jobB.outputPath())["width"].toInt(), 176);
    EXPECT_EQ(QFileInfo(jobA.outputPath()).absolutePath(), QDir(sandbox.videoFolder()).absolutePath());
}

// The red box is cut where the user saw it, whatever the output size.
TEST_F(ConvertRun, CropCutsTheSourceRegion)
{
    const QString src = sandbox.path("box.mp4");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "color=blue:size=1920x1080:rate=25:duration=1", "-vf",
                                 "drawbox=x=100:y=50:w=640:h=360:color=red:t=fill", "-c:v", "mpeg4", "-q:v", "2"});
    auto item = probedItem(src, "crop", "mp4");
    quickVideo(*item, "1280*720");
    item->setDVOBitrate(4000);
    item->setRcCroped(QRectF(100, 50, 640, 360));
    ConvertOperation job(item);
    runJobs({&job}, 1);
    ASSERT_EQ(item->eumCvtState(), KTStateFinished);
    const QImage frame = testsupport::firstFrame(job.outputPath());
    ASSERT_EQ(frame.size(), QSize(1280, 720));
    int blueish = 0;
    for (int y = 4; y < frame.height() - 4; y += 4)
        for (int x = 4; x < frame.width() - 4; x += 4) {
            const QColor c = frame.pixelColor(x, y);
            if (!(c.red() > 180 && c.blue() < 80))
                ++blueish;
        }
    EXPECT_EQ(blueish, 0);
}

// A text watermark at bottom right darkens that corner (its black box) and
// leaves the opposite corner alone; the picture file is gone afterwards.
TEST_F(ConvertRun, TextWatermarkLandsInItsCorner)
{
    const QString src = sandbox.path("grey.mp4");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "color=gray:size=640x360:rate=25:duration=1", "-c:v", "mpeg4",
                                 "-q:v", "2"});
    auto item = probedItem(src, "mark", "mp4");
    quickVideo(*item, "640*360");
    item->setDVOBitrate(3000);
    item->setWaterMartText("VELMO");
    item->setWmTextFontSize(40);
    item->setWmItemPosition(4);
    ConvertOperation job(item);
    runJobs({&job}, 1);
    ASSERT_EQ(item->eumCvtState(), KTStateFinished);
    EXPECT_FALSE(job.wmResultImagePath().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(job.wmResultImagePath()));

    const QImage frame = testsupport::firstFrame(job.outputPath());
    auto mean = [&](QRect r) {
        double sum = 0;
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x, ++n)
                sum += qGray(frame.pixel(x, y));
        return sum / n;
    };
    const double grey = mean(QRect(20, 20, 60, 20));
    const double corner = mean(QRect(640 - 60, 360 - 20, 50, 12));
    EXPECT_NEAR(grey, 128, 12);
    EXPECT_LT(corner, grey - 40);
}

// A kept range gives that length within one frame.
TEST_F(ConvertRun, KeptRangeGivesItsDuration)
{
    const QString src = sandbox.path("six.mp4");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-c:v", "mpeg4"});
    auto item = probedItem(src, "kept", "mp4");
    quickVideo(*item, "160*120");
    item->setDTrimStart(1.0);
    item->setDTrimLength(3.0);
    ConvertOperation job(item);
    runJobs({&job}, 1);
    ASSERT_EQ(item->eumCvtState(), KTStateFinished);
    EXPECT_NEAR(formatDuration(job.outputPath()), 3.0, 0.04 + 0.001);
}

// Names full of characters that mean something to shells and to ffmpeg.
TEST_F(ConvertRun, AwkwardNamesConvert)
{
    const QString awkward = "-a'b,c:d;e[f]g=h$i%j";
    const QString folder = sandbox.path(awkward);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString src = QDir(folder).filePath(awkward + ".mp4");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v", "mpeg4"});
    UserDefaults::standardUserDefaults().setObject(QString::fromLatin1(SettingsKeys::AppVideoOutputFolderKey), folder);
    auto item = probedItem(src, awkward + "-out", "mp4");
    quickVideo(*item, "160*120");
    item->setWaterMartText("x");
    item->setRcCroped(QRectF(0, 0, 80, 60));
    ConvertOperation job(item);
    runJobs({&job}, 1);
    EXPECT_EQ(item->eumCvtState(), KTStateFinished);
    EXPECT_EQ(QFileInfo(job.outputPath()).fileName(), awkward + "-out.mp4");
    EXPECT_GT(QFileInfo(job.outputPath()).size(), 0);
}

// A source without a display aspect ratio converts with option 0.
TEST_F(ConvertRun, SourceWithoutRatioConverts)
{
    const QString src = sandbox.path("noratio.avi");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-vf", "setsar=0",
                                 "-c:v", "rawvideo"});
    auto item = probedItem(src, "noratio", "mp4");
    ASSERT_EQ(item->display_aspect_ratio().num, 0);
    quickVideo(*item, "160*120");
    item->setAspectOption(0);
    ConvertOperation job(item);
    runJobs({&job}, 1);
    EXPECT_EQ(item->eumCvtState(), KTStateFinished);
}

// Two items with the same name converted at once give two files.
TEST_F(ConvertRun, CollidingNamesGiveTwoFiles)
{
    const QString src = sandbox.path("src.mp4");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v", "mpeg4"});
    auto a = probedItem(src, "same", "mp4");
    auto b = probedItem(src, "same", "mp4");
    quickVideo(*a, "160*120");
    quickVideo(*b, "160*120");
    ConvertOperation jobA(a), jobB(b);
    runJobs({&jobA, &jobB}, 2);
    EXPECT_EQ(a->eumCvtState(), KTStateFinished);
    EXPECT_EQ(b->eumCvtState(), KTStateFinished);
    EXPECT_NE(jobA.outputPath(), jobB.outputPath());
    EXPECT_EQ(QDir(sandbox.videoFolder()).entryList(QDir::Files).size(), 2);
}

// A source that ffmpeg refuses fails, and leaves no empty output behind.
TEST_F(ConvertRun, RefusedSourceFails)
{
    const QString src = sandbox.path("noise.mp4");
    QFile f(src);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    auto item = KTMedia::create();
    item->setFilePath(src);
    item->setStrOutFileName("noise");
    item->setStrOutFileExt("mp4");
    quickVideo(*item);
    ConvertOperation job(item);
    runJobs({&job}, 1);
    EXPECT_EQ(item->eumCvtState(), KTStateCancelled);
    EXPECT_NE(job.iExitCode(), 0);
    EXPECT_TRUE(QDir(sandbox.videoFolder()).isEmpty());
}

TEST_F(ConvertRun, CancelBeforeStartRunsNoChild)
{
    auto item = probedItem(testsupport::mediaPath("androidx/sample.mp4"), "never", "mp4");
    quickVideo(*item);
    ConvertOperation job(item);
    job.cancel();
    runJobs({&job}, 1);
    EXPECT_EQ(item->eumCvtState(), KTStateCancelled);
    EXPECT_EQ(job.childProcessId(), 0);
    EXPECT_TRUE(job.outputPath().isEmpty());
    EXPECT_TRUE(QDir(sandbox.videoFolder()).isEmpty());
}

// A long conversion: a tiny source blown up to a large picture.
class ConvertControl : public ConvertRun {
protected:
    void SetUp() override
    {
        ConvertRun::SetUp();
        const QString src = sandbox.path("long.mp4");
        testsupport::makeMedia(src, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=300", "-c:v", "mpeg4"});
        item = probedItem(src, "long", "mp4");
        quickVideo(*item, "1920*1080");
        job = std::make_unique<ConvertOperation>(item);
        pool.setMaxThreadCount(1);
        pool.start(job.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return job->childProcessId() > 0 && item->dProgress() > 0; }, 30000));
        pid = job->childProcessId();
    }
    void TearDown() override
    {
        job->cancel();
        pool.waitForDone();
    }
    bool ended() { return pool.waitForDone(0); }
    KTMediaPtr item;
    std::unique_ptr<ConvertOperation> job;
    QThreadPool pool;
    qint64 pid = 0;
};

TEST_F(ConvertControl, PauseResumeAndCancelARunningJob)
{
    job->pause();
    EXPECT_EQ(item->eumCvtState(), KTStatePaused);
    EXPECT_TRUE(QTest::qWaitFor([&] { return testsupport::processState(pid) == 'T'; }, testsupport::kLongWaitMs));
    // What the child wrote before it stopped may still be on its way to the
    // job (a busy machine can hold the reading back): wait until the
    // progress keeps still, then it must stay so.
    float paused = -1;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const float before = item->dProgress();
        QTest::qWait(300);
        paused = item->dProgress();
        return paused == before;
    }, testsupport::kLongWaitMs));
    QTest::qWait(1200);
    EXPECT_EQ(item->dProgress(), paused);

    job->resume();
    EXPECT_EQ(item->eumCvtState(), KTStateConverting);
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->dProgress() > paused; }, testsupport::kLongWaitMs));

    job->cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended(); }, testsupport::kLongWaitMs));
    EXPECT_EQ(item->eumCvtState(), KTStateCancelled);
    EXPECT_EQ(testsupport::processState(pid), 0);
}

// A child ended by a signal from elsewhere fails and says which signal.
TEST_F(ConvertControl, ChildKilledBySignalSaysSo)
{
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended(); }, testsupport::kLongWaitMs));
    EXPECT_EQ(item->eumCvtState(), KTStateCancelled);
    EXPECT_TRUE(job->hasFailed());
    EXPECT_EQ(job->failureReason(), "ffmpeg was ended by signal 9 (SIGKILL)");
    EXPECT_TRUE(QDir(sandbox.videoFolder()).isEmpty());
}

TEST_F(ConvertControl, CancelAPausedJob)
{
    job->pause();
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::processState(pid) == 'T'; }, testsupport::kLongWaitMs));
    job->cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended(); }, testsupport::kLongWaitMs));
    EXPECT_EQ(item->eumCvtState(), KTStateCancelled);
    EXPECT_EQ(testsupport::processState(pid), 0);
}

// The hand-off to the playlist: with the setting on and a qualifying output
// the file is added once and the item ends finished; with it off, nothing.
// A playlist that another program keeps locked is waited for on the job's
// thread: the window's event loop turns meanwhile, the item still ends
// finished, and the failed update is logged.
TEST_F(ConvertRun, PlaylistHandOff)
{
    testsupport::ScopedBridgeFakes fakes;
    const QString src = sandbox.path("tone.wav");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "sine=duration=1"});

    struct Case {
        bool sync;
        int destType;
        const char* ext;
        const char* playlistSetting; // nullptr: not stored
        bool expectHandOff;
        bool lockHeld = false; // the playlist's flock held by another open file
    };
    const Case cases[] = {
        {true, 1, "M4A", nullptr, true},  {true, 4, "mp3", "", true},   {true, 4, "ogg", "Mine", false},
        {false, 0, "m4a", "Mine", false}, {true, 0, "mkv", "Mine", true}, {true, 1, "m4a", "Held", false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        setSync(c.sync);
        auto& defaults = UserDefaults::standardUserDefaults();
        const QString key = QString::fromLatin1(SettingsKeys::PlaylistNameKey);
        if (c.playlistSetting)
            defaults.setObject(key, QString::fromLatin1(c.playlistSetting));
        else
            defaults.removeObjectForKey(key);
        const QString playlist = (c.playlistSetting && *c.playlistSetting) ? c.playlistSetting : "Velmo Converter";
        int holder = -1;
        if (c.lockHeld) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(fakes.playlistPath(playlist)).absolutePath()));
            holder = ::open(QFile::encodeName(fakes.playlistPath(playlist)).constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                            0644);
            ASSERT_GE(holder, 0);
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        auto item = probedItem(src, QStringLiteral("tone%1").arg(n++), QString::fromLatin1(c.ext));
        item->setEumDestFmtType(c.destType);
        item->setVOACodecName(QString::fromLatin1(c.ext).toLower() == "mp3" ? "libmp3lame"
                              : QString::fromLatin1(c.ext) == "ogg"      ? "libvorbis"
                                                                          : "aac");
        ConvertOperation job(item);
        testsupport::LogCapture log;
        // Turns of the window's event loop seen while the job hands its file over.
        int turnsWhileAdding = 0;
        runJobs({&job}, 1, [&] {
            if (item->eumCvtState() == KTStateAddingToITunes)
                ++turnsWhileAdding;
        });
        if (holder >= 0)
            ::close(holder);
        EXPECT_EQ(item->eumCvtState(), KTStateFinished) << n;
        const int count = fakes.playlistLines(playlist).count(job.outputPath());
        EXPECT_EQ(count, c.expectHandOff ? 1 : 0) << "case " << n << ": " << fakes.playlistLines(playlist).join('|').toStdString();
        if (c.lockHeld) {
            EXPECT_GE(turnsWhileAdding, 2) << n;
            EXPECT_TRUE(log.contains("could not add to playlist")) << log.lines().join('\n').toStdString();
        }
    }
}

// ffmpeg can end with status 0 and still have written nothing usable: the
// item then fails and says why, and nothing goes to the playlist. A source
// that states more than it holds is judged by what it holds: its output is
// whole. A source that changed after it was loaded (cut short, rewritten)
// fails, and nothing is kept under the output's name.
TEST_F(ConvertRun, OutputIsCheckedAfterASuccessfulExit)
{
    testsupport::ScopedBridgeFakes fakes;
    const testsupport::DisturbedFfmpeg stand(sandbox.path(""));
    setSync(true);
    // 40 s of video in a file cut in half: its header still says 40 s.
    const QString whole = sandbox.path("whole.mkv");
    testsupport::makeMedia(whole, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=40", "-c:v", "mpeg4",
                                   "-g", "25"});
    auto cutCopy = [](const QString& from, const QString& to, int part) {
        QFile in(from), out(to);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.read(in.size() / part));
    };
    const QString cut = sandbox.path("cut.mkv");
    cutCopy(whole, cut, 2);
    // The same whole file, cut in half after it was probed, while it converts.
    const QString shrinks = sandbox.path("shrinks.mkv");
    cutCopy(whole, shrinks, 1);
    // An MP4 with its index in front, cut in half while it converts: ffmpeg
    // reads what is left and ends well.
    const QString indexedVideo = sandbox.path("shrinks-indexed.mp4");
    testsupport::makeMedia(indexedVideo, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=20", "-c:v",
                                          "mpeg4", "-movflags", "+faststart"});
    // The whole file overwritten in place by a clip of one second as it
    // converts: the same file, other content.
    const QString rewritten = sandbox.path("rewritten.mkv");
    cutCopy(whole, rewritten, 1);
    testsupport::makeMedia(rewritten + ".new", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v",
                                                "mpeg4", "-f", "matroska"});
    // An MP4 with its index in front, which states 40 s of sound, cut to
    // a third: the stated duration is longer than the content.
    const QString indexed = sandbox.path("indexed.m4a");
    testsupport::makeMedia(indexed, {"-f", "lavfi", "-i", "sine=duration=40", "-c:a", "aac", "-movflags", "+faststart"});
    const QString stated = sandbox.path("stated.m4a");
    cutCopy(indexed, stated, 3);
    // An Ogg Theora clip whose pictures end well before its sound.
    const QString ogg = sandbox.path("theora.ogg");
    testsupport::makeMedia(ogg, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=8", "-f", "lavfi", "-i",
                                 "sine=duration=8", "-c:v", "libtheora", "-c:a", "libvorbis"});
    const QString oggCut = sandbox.path("theora-cut.ogg");
    cutCopy(ogg, oggCut, 2);

    struct Case {
        const char* name;
        QString source;
        QString outName;
        bool video;
        double minLength; // of the output; 0 when it fails
        const char* reason; // empty: finishes
    };
    const Case cases[] = {
        {"flv that cannot seek to 0", testsupport::mediaPath("androidx/sample.flv"), "flv", true, 1, ""},
        {"source cut in half", cut, "cut", true, 15, ""},
        // A source that is no longer the one loaded gives no output.
        {"source cut while it converts", shrinks, "shrinks", true, 0, "the source changed since it was loaded"},
        {"indexed source cut while it converts", indexedVideo, "indexed", true, 0,
         "the source changed since it was loaded"},
        {"source rewritten while it converts", rewritten, "rewritten", true, 0,
         "the source changed since it was loaded"},
        {"stated duration longer than the content", stated, "stated", false, 8, ""},
        {"ogg cut in half", oggCut, "ogg", true, 2, ""},
        {"output cut short", whole, "short", true, 0, "output is 1.0 s of 40.0 s"},
        {"output unreadable", whole, "junk", true, 0, "output cannot be read"},
    };
    for (const Case& c : cases) {
        auto item = probedItem(c.source, c.outName, c.video ? "mp4" : "m4a");
        if (c.video) {
            quickVideo(*item);
        } else {
            item->setEumDestFmtType(KTDestFmtTypeAudioOnly);
            item->setVOACodecName("aac");
        }
        ConvertOperation job(item);
        runJobs({&job}, 1);
        EXPECT_EQ(job.iExitCode(), 0) << c.name;
        QCoreApplication::processEvents();
        const QString output = c.video ? QDir(sandbox.videoFolder()).filePath(c.outName + ".mp4")
                                       : QDir(sandbox.audioFolder()).filePath(c.outName + ".m4a");
        if (!*c.reason) {
            EXPECT_EQ(item->eumCvtState(), KTStateFinished) << c.name << ": " << job.failureReason().toStdString();
            EXPECT_EQ(job.outputPath(), output) << c.name;
            EXPECT_GE(formatDuration(output), c.minLength) << c.name;
            if (c.video) {
                EXPECT_GT(videoStream(output)["nb_frames"].toString().toInt(), 0) << c.name;
            }
            EXPECT_EQ(fakes.playlistLines("Velmo Converter").count(output), 1) << c.name;
        } else {
            EXPECT_EQ(item->eumCvtState(), KTStateCancelled) << c.name;
            EXPECT_TRUE(job.failureReason().startsWith(c.reason)) << c.name << ": " << job.failureReason().toStdString();
            // The output is named as the user knows it, never by the hidden
            // file that was written.
            EXPECT_FALSE(job.failureReason().contains(ConvertOutputFile::kWorkingPrefix))
                << c.name << ": " << job.failureReason().toStdString();
            EXPECT_TRUE(job.hasFailed()) << c.name;
            EXPECT_FALSE(QFileInfo::exists(output)) << c.name;
            EXPECT_EQ(fakes.playlistLines("Velmo Converter").count(output), 0) << c.name;
        }
    }
}

// A failure keeps ffmpeg's own words, from the line that names the error
// (not ffmpeg's general closing words); a cancel before the start says so.
TEST_F(ConvertRun, FailureReasons)
{
    auto refused = probedItem(testsupport::mediaPath("androidx/sample.wav"), "rate", "mp3");
    refused->setEumDestFmtType(KTDestFmtTypeAudioOnly);
    refused->setVOACodecName("libmp3lame");
    refused->setDAOSamplerate(12345); // not a rate MP3 has
    ConvertOperation job(refused);
    runJobs({&job}, 1);
    EXPECT_EQ(refused->eumCvtState(), KTStateCancelled);
    EXPECT_EQ(job.failureReason(), "libmp3lame: Specified sample rate 12345 is not supported");
    EXPECT_TRUE(job.hasFailed());

    auto never = probedItem(testsupport::mediaPath("androidx/sample.wav"), "never", "m4a");
    ConvertOperation cancelled(never);
    cancelled.cancel();
    runJobs({&cancelled}, 1);
    EXPECT_EQ(cancelled.failureReason(), "cancelled");
    EXPECT_FALSE(cancelled.hasFailed());
}

// A watermark picture that is gone by the time ffmpeg opens it: the reason
// says so, without the private temporary path.
TEST_F(ConvertRun, VanishedWatermarkPictureIsNamedAsSuch)
{
    const QString clip = sandbox.path("clip.mp4");
    testsupport::makeMedia(clip, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v", "mpeg4"});
    const testsupport::DisturbedFfmpeg stand(sandbox.path(""));
    auto item = probedItem(clip, "nomark", "mp4");
    quickVideo(*item, "160*120");
    item->setWaterMarkType(0);
    item->setWaterMartText("mark");
    ConvertOperation job(item);
    runJobs({&job}, 1);
    EXPECT_NE(job.iExitCode(), 0);
    EXPECT_TRUE(job.hasFailed());
    EXPECT_EQ(job.failureReason(), "the prepared watermark picture could not be read");
    EXPECT_FALSE(QFileInfo::exists(QDir(sandbox.videoFolder()).filePath("nomark.mp4")));
}

// ffmpeg that ends with status 0 after it failed to write the end of its
// output (a disk that filled as it closed the file): the reason is its own
// error line, naming the output as the user knows it; nothing is kept.
TEST_F(ConvertRun, CloseFailureAfterASuccessfulExitIsTheReason)
{
    const QString clip = sandbox.path("clip.mp4");
    testsupport::makeMedia(clip, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v", "mpeg4"});
    auto item = probedItem(clip, "full", "mp4");
    quickVideo(*item, "160*120");
    ConvertOperation::setFfmpegLaunchPath(QDir(QCoreApplication::applicationDirPath()).filePath("fake-ffmpeg"));
    qputenv("FAKE_FFMPEG_TRANSCRIPT", VELMO_SOURCE_DIR "/tests/core/ffmpeg-messages/close-disk-full.txt");
    ConvertOperation job(item);
    runJobs({&job}, 1);
    qunsetenv("FAKE_FFMPEG_TRANSCRIPT");
    ConvertOperation::setFfmpegLaunchPath(QString());
    const QString output = QDir(sandbox.videoFolder()).filePath("full.mp4");
    EXPECT_EQ(job.iExitCode(), 0);
    EXPECT_EQ(item->eumCvtState(), KTStateCancelled);
    EXPECT_TRUE(job.hasFailed());
    EXPECT_EQ(job.failureReason(), "Error writing trailer of " + output + ": No space left on device");
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_TRUE(QDir(sandbox.videoFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Once cancelled, a job's child is neither paused nor resumed again.
TEST_F(ConvertControl, PauseAndResumeDoNothingOnceCancelled)
{
    job->cancel();
    job->pause();
    job->resume();
    EXPECT_EQ(item->eumCvtState(), KTStateCancelled);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended(); }, testsupport::kLongWaitMs));
    EXPECT_EQ(item->eumCvtState(), KTStateCancelled);
    EXPECT_EQ(testsupport::processState(pid), 0);
}
