#include "ConvertOperation.h"
#include "KTMediaLoader.h"
#include "MVMediaInfo.h"
#include "SettingsKeys.h"
#include "SettingsSandbox.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <thread>

namespace {

class Recorder : public KTMediaLoaderDelegate {
public:
    void mediaLoaderDidReceiveProgress(KTMediaLoader* loader, double progress) override
    {
        QMutexLocker lock(&m);
        progresses << progress;
        threads << QThread::currentThread();
        if (cancelAfter > 0 && progresses.size() == cancelAfter)
            loader->cancel();
    }
    void mediaLoaderDidCompleteLoadMediasFailedIndex(const QList<KTMediaPtr>& medias,
                                                     const std::optional<QList<int>>& failedIndex) override
    {
        QMutexLocker lock(&m);
        ++completions;
        items = medias;
        failed = failedIndex;
        threads << QThread::currentThread();
    }
    QMutex m;
    QList<double> progresses;
    QList<QThread*> threads;
    int completions = 0;
    int cancelAfter = 0;
    QList<KTMediaPtr> items;
    std::optional<QList<int>> failed;
};

KTMediaPtr newItem(const QString& path)
{
    auto item = KTMedia::create();
    item->setFilePath(path);
    item->setStrOutFileName(QFileInfo(path).completeBaseName());
    return item;
}

void colourClip(const QString& path, const char* colour, double seconds = 3)
{
    testsupport::makeMedia(path, {"-f", "lavfi", "-i",
                                  QStringLiteral("color=%1:size=160x120:rate=25:duration=%2").arg(colour).arg(seconds),
                                  "-c:v", "mpeg4", "-q:v", "2"});
}

// Bytes that no demuxer takes, under a video's name; empty when not written.
QString noiseFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(10000, '\x5a')) != 10000)
        return QString();
    return path;
}

class Loader : public testing::Test {
protected:
    void SetUp() override { FFMpegInit(); }
    testsupport::SettingsSandbox sandbox;
};

} // namespace

// A video, an mp3 and random bytes: the good items are filled, the bad one's
// position is reported, progress comes after every item, all on the loader's
// thread.
TEST_F(Loader, MixedBatch)
{
    const QString video = sandbox.path("red.mp4");
    colourClip(video, "red");
    const QString noise = noiseFile(sandbox.path("noise.mp4"));
    ASSERT_FALSE(noise.isEmpty());

    QList<KTMediaPtr> batch{newItem(video), newItem(testsupport::mediaPath("androidx/bear-id3.mp3")), newItem(noise)};
    Recorder rec;
    auto loader = KTMediaLoader::create();
    loader->setDelegate(&rec);
    loader->loadMediasWithMediaArray(batch);
    loader->waitUntilDone();

    ASSERT_EQ(rec.completions, 1);
    EXPECT_EQ(rec.progresses, (QList<double>{1.0 / 3, 2.0 / 3, 1.0}));
    EXPECT_EQ(rec.items, batch);
    ASSERT_TRUE(rec.failed);
    EXPECT_EQ(*rec.failed, QList<int>{2});
    for (QThread* t : rec.threads)
        EXPECT_NE(t, QThread::currentThread());

    const KTMediaPtr& v = batch[0];
    EXPECT_EQ(v->strFmtName(), "iPhone4,iPod touch 4");
    EXPECT_FALSE(v->strOutFileExt().isEmpty());
    EXPECT_DOUBLE_EQ(v->dTrimStart(), 0.0);
    EXPECT_DOUBLE_EQ(v->dTrimLength(), v->duration());
    EXPECT_DOUBLE_EQ(v->dSplitStart(), 0.0);
    EXPECT_DOUBLE_EQ(v->dSplitLength(), v->duration());
    ASSERT_FALSE(v->imgThumbnail().isNull());
    EXPECT_EQ(v->imgThumbnail().size(), QSize(160, 120));

    const KTMediaPtr& a = batch[1];
    EXPECT_EQ(a->strFmtName(), "AAC Audio (m4a)");
    EXPECT_EQ(a->imgThumbnail().size(), QSize(128, 128));

    const KTMediaPtr& bad = batch[2];
    EXPECT_TRUE(bad->strFmtName().isEmpty());
    EXPECT_EQ(bad->dTrimLength(), 0.0);
}

// Ranges count from the source's start time and cover where the file has
// pictures or sound, not what its container states.
TEST_F(Loader, RangesCoverTheSpanWithPicturesOrSound)
{
    struct Case {
        const char* file;
        double length;
    };
    const Case cases[] = {
        // First picture at 10 s; 14 s stated, 4 s of pictures.
        {"androidx/bbb_800x640_768kbps_30fps_avc_2b_firstpts_10_sec.mp4", 4.0},
        // Starts at 1.47 s; one second.
        {"androidx/sample_h264.ts", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QList<KTMediaPtr> batch{newItem(testsupport::mediaPath(c.file))};
        Recorder rec;
        auto loader = KTMediaLoader::create();
        loader->setDelegate(&rec);
        loader->loadMediasWithMediaArray(batch);
        loader->waitUntilDone();
        const KTMediaPtr& m = batch[0];
        ASSERT_GT(m->startTime(), 1.0);
        EXPECT_DOUBLE_EQ(m->dTrimStart(), 0.0);
        EXPECT_NEAR(m->dTrimLength(), c.length, 0.05);
        EXPECT_DOUBLE_EQ(m->dSplitStart(), 0.0);
        EXPECT_NEAR(m->dSplitLength(), c.length, 0.05);
    }
}

TEST_F(Loader, EmptyBatchCompletesAtOnceOnTheCallersThread)
{
    Recorder rec;
    auto loader = KTMediaLoader::create();
    loader->setDelegate(&rec);
    loader->loadMediasWithMediaArray({});
    EXPECT_EQ(rec.completions, 1);
    EXPECT_TRUE(rec.items.isEmpty());
    EXPECT_FALSE(rec.failed.has_value());
    EXPECT_EQ(rec.threads, QList<QThread*>{QThread::currentThread()});
}

// Two batches at once each get their own thumbnail.
TEST_F(Loader, TwoBatchesKeepTheirOwnThumbnails)
{
    const QString red = sandbox.path("red.mp4"), blue = sandbox.path("blue.mp4");
    colourClip(red, "red");
    colourClip(blue, "blue");
    QList<KTMediaPtr> reds, blues;
    for (int i = 0; i < 3; ++i) {
        reds << newItem(red);
        blues << newItem(blue);
    }
    auto first = KTMediaLoader::create(), second = KTMediaLoader::create();
    first->loadMediasWithMediaArray(reds);
    second->loadMediasWithMediaArray(blues);
    first->waitUntilDone();
    second->waitUntilDone();
    // Both threads filled their items from the same profile: one icon for all.
    ASSERT_FALSE(reds[0]->imgFormat().isNull());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reds[i]->imgFormat().cacheKey(), reds[0]->imgFormat().cacheKey());
        EXPECT_EQ(blues[i]->imgFormat().cacheKey(), reds[0]->imgFormat().cacheKey());
    }
    for (int i = 0; i < 3; ++i) {
        const QColor r = reds[i]->imgThumbnail().pixelColor(80, 60);
        const QColor b = blues[i]->imgThumbnail().pixelColor(80, 60);
        EXPECT_GT(r.red(), 200);
        EXPECT_LT(r.blue(), 60);
        EXPECT_GT(b.blue(), 200);
        EXPECT_LT(b.red(), 60);
    }
}

TEST_F(Loader, CancelStopsBeforeTheNextItem)
{
    const QString clip = sandbox.path("clip.mp4");
    colourClip(clip, "green");
    QList<KTMediaPtr> batch{newItem(clip), newItem(clip), newItem(clip)};

    Recorder rec;
    rec.cancelAfter = 1;
    auto loader = KTMediaLoader::create();
    loader->setDelegate(&rec);
    loader->loadMediasWithMediaArray(batch);
    loader->waitUntilDone();
    EXPECT_EQ(rec.completions, 1);
    EXPECT_EQ(rec.items, batch.mid(0, 1));
    ASSERT_TRUE(rec.failed);
    EXPECT_TRUE(rec.failed->isEmpty());

    Recorder early;
    auto cancelled = KTMediaLoader::create();
    cancelled->setDelegate(&early);
    cancelled->cancel();
    cancelled->loadMediasWithMediaArray(batch);
    cancelled->waitUntilDone();
    EXPECT_EQ(early.completions, 1);
    EXPECT_TRUE(early.items.isEmpty());
    EXPECT_TRUE(early.progresses.isEmpty());
}

// A longer batch whose items are read side by side still reports them one by
// one in their order, with the failed positions among them, and a cancel
// keeps only the items reported before it.
TEST_F(Loader, LongBatchReportsInOrder)
{
    const QString clip = sandbox.path("clip.mp4");
    colourClip(clip, "green");
    const QString noise = noiseFile(sandbox.path("noise.mp4"));
    ASSERT_FALSE(noise.isEmpty());
    QList<KTMediaPtr> batch;
    QList<int> bad;
    for (int i = 0; i < 24; ++i) {
        batch << newItem(i % 5 == 3 ? noise : i % 2 ? clip : testsupport::mediaPath("androidx/sample.wav"));
        if (i % 5 == 3)
            bad << i;
    }
    for (const int cancelAfter : {0, 9}) {
        SCOPED_TRACE(cancelAfter);
        Recorder rec;
        rec.cancelAfter = cancelAfter;
        auto loader = KTMediaLoader::create();
        loader->setDelegate(&rec);
        loader->loadMediasWithMediaArray(batch);
        loader->waitUntilDone();
        const int handled = cancelAfter ? cancelAfter : int(batch.size());
        ASSERT_EQ(rec.progresses.size(), handled);
        for (int i = 0; i < handled; ++i)
            EXPECT_DOUBLE_EQ(rec.progresses[i], double(i + 1) / double(batch.size()));
        EXPECT_EQ(rec.items, batch.mid(0, handled));
        ASSERT_TRUE(rec.failed);
        QList<int> expected = bad;
        expected.removeIf([handled](int i) { return i >= handled; });
        EXPECT_EQ(*rec.failed, expected);
        EXPECT_EQ(std::set<QThread*>(rec.threads.begin(), rec.threads.end()).size(), 1u) << "one thread tells";
        for (int i = 0; i < handled; ++i)
            EXPECT_EQ(rec.items[i]->imgThumbnail().isNull(), bad.contains(i)) << i;
    }
}

// No thumbnail needs the ffmpeg program: they come with none installed.
TEST_F(Loader, ThumbnailsNeedNoChildProcess)
{
    struct LaunchPath {
        LaunchPath(const QString& path) { ConvertOperation::setFfmpegLaunchPath(path); }
        ~LaunchPath() { ConvertOperation::setFfmpegLaunchPath(QString()); }
    } missing(sandbox.path("no-such-ffmpeg"));
    const QString clip = sandbox.path("clip.mp4");
    colourClip(clip, "red");
    QList<KTMediaPtr> batch{newItem(clip), newItem(testsupport::mediaPath("androidx/bear-id3.mp3"))};
    auto loader = KTMediaLoader::create();
    loader->loadMediasWithMediaArray(batch);
    loader->waitUntilDone();
    ASSERT_EQ(batch[0]->imgThumbnail().size(), QSize(160, 120));
    EXPECT_GT(batch[0]->imgThumbnail().pixelColor(80, 60).red(), 200);
    EXPECT_EQ(batch[1]->imgThumbnail().size(), QSize(128, 128));
}

TEST_F(Loader, IBooksAuthorSettingWinsForEveryKind)
{
    UserDefaults::standardUserDefaults().setObject(QString::fromLatin1(SettingsKeys::UseIBooksAuthor), true);
    const QString clip = sandbox.path("clip.mp4");
    colourClip(clip, "green");
    QList<KTMediaPtr> batch{newItem(clip), newItem(testsupport::mediaPath("androidx/sample.wav"))};
    auto loader = KTMediaLoader::create();
    loader->loadMediasWithMediaArray(batch);
    loader->waitUntilDone();
    EXPECT_EQ(batch[0]->strFmtName(), "iBooks Author (m4v/m4a)");
    EXPECT_EQ(batch[1]->strFmtName(), "iBooks Author (m4v/m4a)");
}

// A default profile the catalogue no longer has (renamed in a later one)
// gives new items the registered default profile, never an empty format.
TEST_F(Loader, AnUnknownDefaultProfileFallsBackToTheRegisteredOne)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(QString::fromLatin1(SettingsKeys::AppDefaultVideoCodecNameKey), "A renamed video profile");
    defaults.setObject(QString::fromLatin1(SettingsKeys::AppDefaultAudioCodecNameKey), "A renamed audio profile");
    const QString clip = sandbox.path("clip.mp4");
    colourClip(clip, "green");
    QList<KTMediaPtr> batch{newItem(clip), newItem(testsupport::mediaPath("androidx/sample.wav"))};
    auto loader = KTMediaLoader::create();
    loader->setMakesThumbnails(false);
    loader->loadMediasWithMediaArray(batch);
    loader->waitUntilDone();
    EXPECT_EQ(batch[0]->strFmtName(), "iPhone4,iPod touch 4");
    EXPECT_EQ(batch[1]->strFmtName(), "AAC Audio (m4a)");
    EXPECT_FALSE(batch[0]->strOutFileExt().isEmpty());
    EXPECT_FALSE(batch[1]->strOutFileExt().isEmpty());
}

// A video shorter than the grab's 2.01 s has no thumbnail and is no failure.
TEST_F(Loader, ShortVideoHasNoThumbnail)
{
    const QString clip = sandbox.path("short.mp4");
    colourClip(clip, "green", 1);
    Recorder rec;
    auto loader = KTMediaLoader::create();
    loader->setDelegate(&rec);
    QList<KTMediaPtr> batch{newItem(clip)};
    loader->loadMediasWithMediaArray(batch);
    loader->waitUntilDone();
    ASSERT_TRUE(rec.failed);
    EXPECT_TRUE(rec.failed->isEmpty());
    EXPECT_TRUE(batch[0]->imgThumbnail().isNull());
    EXPECT_FALSE(batch[0]->strFmtName().isEmpty());
}

TEST_F(Loader, ThumbnailsCanBeLeftOut)
{
    const QString clip = sandbox.path("clip.mp4");
    colourClip(clip, "green");
    QList<KTMediaPtr> batch{newItem(clip), newItem(testsupport::mediaPath("androidx/sample.wav"))};
    auto loader = KTMediaLoader::create();
    loader->setMakesThumbnails(false);
    loader->loadMediasWithMediaArray(batch);
    loader->waitUntilDone();
    for (const KTMediaPtr& item : batch) {
        EXPECT_TRUE(item->imgThumbnail().isNull());
        EXPECT_FALSE(item->strFmtName().isEmpty());
    }
}

// Items whose duration ends around the grab's position: the loader's
// thumbnail is whatever the grab itself gives (it leaves the grab out only
// where the grab finds no frame), and a large frame comes at most 256 pixels
// on its long side.
TEST_F(Loader, ThumbnailIsWhatTheGrabGivesAndSmall)
{
    struct Case {
        const char* name;
        const char* size;
        double seconds;
        const char* container; // ffmpeg's format name
    };
    const Case cases[] = {
        {"one-second.mp4", "160x120", 1.0, "mp4"},
        {"two-seconds.mp4", "160x120", 2.0, "mp4"},
        {"last-frame-before-grab.mp4", "160x120", 2.04, "mp4"}, // last frame at 2.00 s
        {"frame-after-grab.mp4", "160x120", 2.08, "mp4"},       // a frame at 2.04 s
        {"late-start.ts", "160x120", 3.0, "mpegts"},            // starts at about 1.4 s
        {"late-start-short.ts", "160x120", 1.5, "mpegts"},
        {"full-hd.mp4", "1920x1080", 3.0, "mp4"},
    };
    QList<KTMediaPtr> batch;
    for (const Case& c : cases) {
        const QString path = sandbox.path(c.name);
        testsupport::makeMedia(path, {"-f", "lavfi", "-i",
                                      QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(c.size).arg(c.seconds),
                                      "-c:v", "mpeg4", "-q:v", "5", "-f", c.container});
        batch << newItem(path);
    }
    Recorder rec;
    auto loader = KTMediaLoader::create();
    loader->setDelegate(&rec);
    loader->loadMediasWithMediaArray(batch);
    loader->waitUntilDone();
    ASSERT_TRUE(rec.failed);
    ASSERT_TRUE(rec.failed->isEmpty());

    for (int i = 0; i < batch.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QImage grabbed = KTMediaLoader::grabThumbnail(batch[i]->filePath());
        const QImage thumbnail = batch[i]->imgThumbnail();
        EXPECT_EQ(thumbnail.isNull(), grabbed.isNull());
        EXPECT_EQ(thumbnail.size(), grabbed.size());
        EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), KTMediaLoader::thumbnailMaxSide());
    }
    EXPECT_TRUE(batch[0]->imgThumbnail().isNull());
    EXPECT_FALSE(batch[3]->imgThumbnail().isNull());
    EXPECT_FALSE(batch[4]->imgThumbnail().isNull());
    EXPECT_EQ(batch[3]->imgThumbnail().size(), QSize(160, 120)); // small frames stay as they are
    EXPECT_EQ(batch.last()->imgThumbnail().size(), QSize(192, 108));
}

// Thumbnails are kept at the lists' 96 points in the pixels of the
// sharpest screen; the rule holds to sensible ratios.
TEST_F(Loader, ThumbnailSideFollowsThePixelsAPoint)
{
    struct Case {
        double ratio;
        int side;
    };
    const Case cases[] = {{1.0, 96}, {1.25, 120}, {1.5, 144}, {2.0, 192}, {3.0, 288},
                          {0.5, 96}, {0.0, 96},   {16.0, 384}, {std::nan(""), 192}};
    for (const Case& c : cases) {
        KTMediaLoader::setPixelsPerPoint(c.ratio);
        EXPECT_EQ(KTMediaLoader::thumbnailMaxSide(), c.side) << c.ratio;
    }

    const QString path = sandbox.path("full-hd.mp4");
    testsupport::makeMedia(path, {"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25:duration=3", "-c:v", "mpeg4",
                                  "-q:v", "5"});
    KTMediaLoader::setPixelsPerPoint(1.0);
    const QImage small = KTMediaLoader::grabThumbnail(path);
    KTMediaLoader::setPixelsPerPoint(2.0);
    const QImage large = KTMediaLoader::grabThumbnail(path);
    EXPECT_EQ(small.size(), QSize(96, 54));
    EXPECT_EQ(large.size(), QSize(192, 108));
}

namespace {

// Asks the loader for the reasons of the failed items from inside its
// completion call.
class ReasonAsker : public KTMediaLoaderDelegate {
public:
    explicit ReasonAsker(KTMediaLoader* loader) : m_loader(loader) {}
    void mediaLoaderDidCompleteLoadMediasFailedIndex(const QList<KTMediaPtr>& medias,
                                                     const std::optional<QList<int>>& failedIndex) override
    {
        for (const KTMediaPtr& item : medias)
            reasons << m_loader->failureReasonForMedia(item);
        failed = failedIndex.value_or(QList<int>());
    }
    QStringList reasons;
    QList<int> failed;

private:
    KTMediaLoader* m_loader;
};

} // namespace

// Each failed item keeps the reason probing gave, readable inside the
// completion call and afterwards; the good items have none. A later batch that
// reads the item replaces its reason.
TEST_F(Loader, FailedItemsKeepTheirReason)
{
    const QString video = sandbox.path("good.mp4");
    colourClip(video, "red", 1);
    const QString noise = noiseFile(sandbox.path("noise.mp4"));
    ASSERT_FALSE(noise.isEmpty());
    const QString empty = sandbox.path("empty.mp4");
    QFile e(empty);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.close();
    const QString later = sandbox.path("later.mp4");
    ASSERT_TRUE(QDir().mkpath(sandbox.path("folder.mp4")));

    const QStringList paths{video, noise, sandbox.path("missing.mp4"), empty, sandbox.path("folder.mp4"), later};
    QList<KTMediaPtr> batch;
    for (const QString& path : paths)
        batch << newItem(path);
    auto loader = KTMediaLoader::create();
    ReasonAsker asker(loader.get());
    loader->setDelegate(&asker);
    loader->loadMediasWithMediaArray(batch);
    loader->waitUntilDone();

    EXPECT_EQ(asker.failed, (QList<int>{1, 2, 3, 4, 5}));
    ASSERT_EQ(asker.reasons.size(), paths.size());
    EXPECT_TRUE(asker.reasons[0].isEmpty());
    for (int i = 1; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        MVMediaInfoItem probe;
        probe.setFilePath(paths[i]);
        QString expected;
        ASSERT_FALSE(MVMediaInfo::dumpMediaInfo(probe, &expected));
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(asker.reasons[i], expected);
        EXPECT_EQ(loader->failureReasonForMedia(batch[i]), expected);
    }
    EXPECT_TRUE(loader->failureReasonForMedia(newItem(noise)).isEmpty()) << "another item of the same file";

    colourClip(later, "blue", 1);
    loader->loadMediasWithMediaArray({batch[5]});
    loader->waitUntilDone();
    EXPECT_TRUE(asker.failed.isEmpty());
    EXPECT_TRUE(loader->failureReasonForMedia(batch[5]).isEmpty());
    EXPECT_FALSE(loader->failureReasonForMedia(batch[1]).isEmpty());
}

namespace {

// Clears itself from inside one of its calls: after the given number of
// progress calls, or in its completion call.
class SelfClearing : public KTMediaLoaderDelegate {
public:
    SelfClearing(KTMediaLoader* loader, int clearAfterProgress) : m_loader(loader), m_after(clearAfterProgress) {}
    void mediaLoaderDidReceiveProgress(KTMediaLoader* loader, double) override
    {
        EXPECT_EQ(loader, m_loader);
        if (++progresses == m_after)
            loader->setDelegate(nullptr);
    }
    void mediaLoaderDidCompleteLoadMediasFailedIndex(const QList<KTMediaPtr>&, const std::optional<QList<int>>&) override
    {
        ++completions;
        m_loader->setDelegate(nullptr);
    }
    int progresses = 0;
    int completions = 0;

private:
    KTMediaLoader* m_loader;
    int m_after;
};

} // namespace

// A delegate that clears itself inside a call returns from setDelegate at
// once and is not called again.
TEST_F(Loader, DelegateClearsItselfFromItsCall)
{
    const QString clip = sandbox.path("clip.mp4");
    colourClip(clip, "green", 1);
    struct Case {
        int clearAfterProgress; // 0: in the completion call
        int batchSize;
        int progresses;
        int completions;
    };
    const Case cases[] = {{1, 3, 1, 0}, {2, 3, 2, 0}, {0, 2, 2, 1}, {0, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clear after " << c.clearAfterProgress << " of " << c.batchSize);
        QList<KTMediaPtr> batch;
        for (int i = 0; i < c.batchSize; ++i)
            batch << newItem(clip);
        auto loader = KTMediaLoader::create();
        SelfClearing delegate(loader.get(), c.clearAfterProgress);
        loader->setDelegate(&delegate);
        loader->loadMediasWithMediaArray(batch);
        loader->waitUntilDone();
        EXPECT_EQ(delegate.progresses, c.progresses);
        EXPECT_EQ(delegate.completions, c.completions);
        EXPECT_EQ(loader->delegate(), nullptr);
    }
}

namespace {

// Holds its first progress call until another thread has begun clearing it,
// then lingers in it a while to see whether the clearing returns meanwhile.
class SlowDelegate : public KTMediaLoaderDelegate {
public:
    void mediaLoaderDidReceiveProgress(KTMediaLoader*, double) override { call(); }
    void mediaLoaderDidCompleteLoadMediasFailedIndex(const QList<KTMediaPtr>&, const std::optional<QList<int>>&) override
    {
        call();
    }
    void call()
    {
        if (clearReturned)
            ++callsAfterClear;
        if (++calls > 1)
            return;
        entered.release();
        clearing.acquire();
        // With the wait missing, the clearing returns within this time.
        returnedDuringCall = cleared.tryAcquire(1, 300);
    }
    QSemaphore entered, clearing, cleared;
    std::atomic<int> calls{0};
    std::atomic<int> callsAfterClear{0};
    std::atomic<bool> clearReturned{false};
    std::atomic<bool> returnedDuringCall{false};
};

} // namespace

// Another thread that clears the delegate while it is being called waits for
// the call to end, and the delegate is not called after that.
TEST_F(Loader, ClearingFromAnotherThreadWaitsForTheCall)
{
    const QString clip = sandbox.path("clip.mp4");
    colourClip(clip, "green", 1);
    QList<KTMediaPtr> batch{newItem(clip), newItem(clip), newItem(clip)};
    SlowDelegate delegate;
    auto loader = KTMediaLoader::create();
    loader->setDelegate(&delegate);
    loader->loadMediasWithMediaArray(batch);

    delegate.entered.acquire();
    std::thread clearer([&] {
        delegate.clearing.release();
        loader->setDelegate(nullptr);
        delegate.clearReturned = true;
        delegate.cleared.release();
    });
    clearer.join();
    loader->waitUntilDone();

    EXPECT_FALSE(delegate.returnedDuringCall);
    EXPECT_EQ(delegate.callsAfterClear, 0);
    EXPECT_EQ(loader->delegate(), nullptr);
    // The batch itself went on to its end.
    EXPECT_FALSE(batch[2]->strFmtName().isEmpty());
}
