#include "FileHelper.h"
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
#include <QThread>
#include <gtest/gtest.h>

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
    const QString noise = sandbox.path("noise.mp4");
    QFile f(noise);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(10000, '\x5a'));
    f.close();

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
    EXPECT_DOUBLE_EQ(v->dTrimStart(), v->startTime());
    EXPECT_DOUBLE_EQ(v->dTrimLength(), v->duration());
    EXPECT_DOUBLE_EQ(v->dSplitStart(), 0.0);
    EXPECT_DOUBLE_EQ(v->dSplitLength(), v->startTime() + v->duration());
    ASSERT_FALSE(v->imgThumbnail().isNull());
    EXPECT_EQ(v->imgThumbnail().size(), QSize(160, 120));

    const KTMediaPtr& a = batch[1];
    EXPECT_EQ(a->strFmtName(), "AAC Audio (m4a)");
    EXPECT_EQ(a->imgThumbnail().size(), QSize(128, 128));

    const KTMediaPtr& bad = batch[2];
    EXPECT_TRUE(bad->strFmtName().isEmpty());
    EXPECT_EQ(bad->dTrimLength(), 0.0);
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

// A video shorter than the grab's 2.01 s has no thumbnail and is no failure;
// no grab file is left behind.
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
    EXPECT_TRUE(QDir(FileHelper::getTemporaryPath()).entryList({"thumbnail*"}, QDir::Files).isEmpty());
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
