// The preview player with its real player inside the views, on clips made at
// test time: what reaches the screen through the event loop while an item
// plays, is sought, stopped and replaced. Sound goes to the null output (the
// test machines have no sound device anyway). Waits are generous: these
// tests also run under AddressSanitizer.
#include "ConvertRunner.h"
#include "KTAudioPlayView.h"
#include "KTMediaPlayer.h"
#include "KTVideoPlayView.h"
#include "MVNullAudioOutput.h"
#include "MVPlayer.h"
#include "TestSupport.h"

#include <QEvent>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kWaitMs = 30000;

bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, kWaitMs);
}

bool blue(const QImage& frame)
{
    for (const QPoint p : {QPoint(5, 5), QPoint(frame.width() / 2, frame.height() / 2),
                           QPoint(frame.width() - 5, frame.height() - 5)}) {
        const QColor c = frame.pixelColor(p);
        if (!(c.blue() > 200 && c.red() < 40 && c.green() < 40))
            return false;
    }
    return true;
}

// What each paint of a view showed: its frame, or nothing.
class PaintLog : public QObject {
public:
    explicit PaintLog(MVPlayerView* view)
        : m_view(view)
    {
        view->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && event->type() == QEvent::Paint)
            painted.push_back(m_view->hasFrame ? m_view->currentFrame() : QImage());
        return false;
    }
    std::vector<QImage> painted;

private:
    MVPlayerView* m_view;
};

class PreviewPlayback : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(dir->isValid());
        const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3"};
        const QStringList h264{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac"};
        testsupport::makeMedia(path("testsrc.mp4"),
                               QStringList{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3"} + tone
                                   + h264);
        testsupport::makeMedia(path("blue.mp4"),
                               QStringList{"-f", "lavfi", "-i", "color=c=blue:size=320x240:rate=25:duration=3"} + tone
                                   + h264);
        testsupport::makeMedia(path("tone.m4a"), tone + QStringList{"-c:a", "aac"});
        testsupport::makeMedia(path("hd.mp4"), {"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25:duration=1",
                                                "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25"});
        // Pictures that refer to later ones, with MP4 edit lists: one that
        // hides the first 15 pictures (copied from 0.6 s in, after a key
        // picture), one that starts the video 0.4 s after its sound, one
        // that starts the whole time line at 2 s.
        testsupport::makeMedia(path("bframes.mp4"),
                               QStringList{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3"} + tone
                                   + h264 + QStringList{"-bf", "2"});
        testsupport::makeMedia(path("hidden.mp4"), {"-ss", "0.6", "-i", path("bframes.mp4"), "-c", "copy"});
        testsupport::makeMedia(path("shifted.mp4"), {"-itsoffset", "0.4", "-i", path("bframes.mp4"), "-i",
                                                     path("bframes.mp4"), "-map", "0:v", "-map", "1:a", "-c", "copy"});
        testsupport::makeMedia(path("offset.mp4"), {"-i", path("bframes.mp4"), "-c", "copy", "-output_ts_offset", "2"});
        // One picture a second, each a grey of its own: the edit list hides
        // a key picture, and the pictures shown at 0 and 1 s are decoded
        // from it and from the one shown at 2 s, after that one (copied from
        // the second picture on, out of Matroska, whose seek lands on the
        // key picture before it).
        testsupport::makeMedia(path("grey1fps.mkv"),
                               QStringList{"-f", "lavfi", "-i",
                                           "color=black:s=160x120:r=1:d=8,format=yuv420p,"
                                           "geq=lum='20+N*24':cb=128:cr=128"}
                                   + tone + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-x264-params",
                                                        "keyint=3:min-keyint=3:scenecut=0:bframes=2:b-adapt=0:"
                                                        "open-gop=1",
                                                        "-c:a", "aac"});
        testsupport::makeMedia(path("hiddenkey.mp4"), {"-ss", "1", "-i", path("grey1fps.mkv"), "-c", "copy"});
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        MVPlayer::setAudioOutputFactory(
            [] { return std::unique_ptr<MVAudioOutput>(std::make_unique<MVNullAudioOutput>()); });
    }
    void TearDown() override { MVPlayer::setAudioOutputFactory({}); }

    static QString path(const QString& name) { return dir->filePath(name); }
    static KTMediaPtr item(const QString& name) { return testsupport::probedItem(path(name), "out", "mp4"); }

    // Picture `n` (from 0) of a file, as ffmpeg decodes it.
    static QImage pictureOf(const QString& name, int n)
    {
        QTemporaryDir out;
        const QString png = out.filePath("picture.png");
        testsupport::makeMedia(png, {"-i", path(name), "-vf", QString("select=eq(n\\,%1)").arg(n), "-frames:v", "1",
                                     "-update", "1"});
        return QImage(png).convertToFormat(QImage::Format_RGB888);
    }

    // The view on screen, in a window of its size.
    static std::unique_ptr<QWidget> windowWith(QWidget* view)
    {
        auto window = std::make_unique<QWidget>();
        auto* box = new QVBoxLayout(window.get());
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(view);
        window->resize(640, 480);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    static QTemporaryDir* dir;
};

QTemporaryDir* PreviewPlayback::dir = nullptr;

TEST_F(PreviewPlayback, AVideoPlaysIsSoughtAndStopsOnScreen)
{
    KTMediaPlayer mp;
    mp.flushPlayerWithMedia(item("testsrc.mp4"));
    KTVideoPlayView* view = mp.videoPlayView();
    ASSERT_TRUE(view);
    const auto window = windowWith(mp.playerView());
    ASSERT_EQ(view->size(), QSize(640, 480));

    // Playing: new pictures keep arriving through the event loop.
    QSet<qint64> seen;
    ASSERT_TRUE(waitFor([&] {
        if (view->hasFrame)
            seen.insert(view->currentFrame().cacheKey());
        return seen.size() >= 4;
    }));
    EXPECT_EQ(mp.player()->playbackState(), MVPlayer::MVPlaybackStatePlaying);

    // Paused and sought: the picture at the target, and on screen what the
    // frame holds, filling the view.
    mp.player()->setPlaybackState(MVPlayer::MVPlaybackStatePaused);
    const qint64 before = view->currentFrame().cacheKey();
    mp.player()->seekto(1.3);
    EXPECT_DOUBLE_EQ(mp.player()->currentPlaybackTime(), 1.3);
    ASSERT_TRUE(waitFor([&] { return view->hasFrame && view->currentFrame().cacheKey() != before; }));
    const QImage frame = view->currentFrame();
    ASSERT_EQ(frame.size(), QSize(320, 240));
    const double atTarget = testsupport::pictureDifference(frame, pictureOf("testsrc.mp4", 32));
    EXPECT_LT(atTarget, 3.0);
    EXPECT_LT(atTarget, testsupport::pictureDifference(frame, pictureOf("testsrc.mp4", 31)));
    EXPECT_LT(atTarget, testsupport::pictureDifference(frame, pictureOf("testsrc.mp4", 33)));
    const QImage shown = view->grab().toImage();
    EXPECT_LT(testsupport::pictureDifference(shown, frame.scaled(view->size())), 3.0);
    EXPECT_DOUBLE_EQ(mp.player()->currentPlaybackTime(), 1.3);

    // Stopped while playing: black, and nothing comes afterwards.
    mp.player()->setPlaybackState(MVPlayer::MVPlaybackStatePlaying);
    ASSERT_TRUE(waitFor([&] { return view->currentFrame().cacheKey() != frame.cacheKey(); }));
    const QImage last = view->currentFrame();
    mp.stopPlayer();
    EXPECT_FALSE(view->hasFrame);
    const QImage black(view->size(), QImage::Format_RGB888);
    const auto allBlack = [&] {
        QImage image = black;
        image.fill(Qt::black);
        return testsupport::pictureDifference(view->grab().toImage(), image) == 0.0;
    };
    EXPECT_TRUE(allBlack());
    PaintLog log(view);
    QTest::qWait(300);
    view->repaint();
    EXPECT_FALSE(view->hasFrame);
    EXPECT_EQ(view->currentFrame().cacheKey(), last.cacheKey()); // kept for snapshots
    EXPECT_TRUE(allBlack());
    for (const QImage& painted : log.painted)
        EXPECT_TRUE(painted.isNull());
}

// Sources whose edit lists hide or shift their first pictures: the view
// shows the first picture ffmpeg decodes as soon as the item is shown, at
// the start of the time line, a seek the picture at its time, and a seek
// back to the start (as the windows make at once) the first picture again.
TEST_F(PreviewPlayback, EditListsShowTheFirstPictureAtOnceAndEachAtItsTime)
{
    struct Source {
        const char* file;
        int rate; // pictures a second
    };
    for (const auto [file, rate] : {Source{"hidden.mp4", 25}, Source{"shifted.mp4", 25}, Source{"offset.mp4", 25},
                                    Source{"hiddenkey.mp4", 1}}) {
        SCOPED_TRACE(file);
        // The first picture's time on the item's time line: the video's start
        // from the file's (the sound may start before it).
        const QJsonObject probe = testsupport::ffprobe(path(file));
        const double firstAt = testsupport::streamOf(probe, "video")["start_time"].toString().toDouble()
            - probe["format"].toObject()["start_time"].toString().toDouble();
        KTMediaPlayer mp;
        mp.flushPlayerWithMedia(item(file));
        mp.player()->setPlaybackState(MVPlayer::MVPlaybackStatePaused);
        KTVideoPlayView* view = mp.videoPlayView();
        ASSERT_TRUE(view);
        const auto window = windowWith(mp.playerView());
        ASSERT_TRUE(waitFor([&] { return view->hasFrame; }));
        EXPECT_DOUBLE_EQ(mp.player()->currentPlaybackTime(), 0.0);
        EXPECT_LT(testsupport::pictureDifference(view->currentFrame(), pictureOf(file, 0)), 3.0);

        const qint64 before = view->currentFrame().cacheKey();
        mp.player()->seekto(firstAt + 1.0);
        ASSERT_TRUE(waitFor([&] { return view->currentFrame().cacheKey() != before; }));
        const QImage frame = view->currentFrame();
        const double atTarget = testsupport::pictureDifference(frame, pictureOf(file, rate));
        EXPECT_LT(atTarget, 3.0);
        EXPECT_LT(atTarget, testsupport::pictureDifference(frame, pictureOf(file, rate - 1)));
        EXPECT_LT(atTarget, testsupport::pictureDifference(frame, pictureOf(file, rate + 1)));

        mp.player()->seekto(0.0);
        ASSERT_TRUE(waitFor([&] { return view->currentFrame().cacheKey() != frame.cacheKey(); }));
        const QImage first = view->currentFrame();
        EXPECT_LT(testsupport::pictureDifference(first, pictureOf(file, 0)), 3.0);
        EXPECT_LT(testsupport::pictureDifference(first, pictureOf(file, 0)),
                  testsupport::pictureDifference(first, pictureOf(file, 1)));
    }
}

// A picture much larger than the view is converted at the size it is drawn
// at; a snapshot still gets the whole picture, and a paused picture drawn
// larger later is made again from it.
TEST_F(PreviewPlayback, PicturesComeAtTheDrawnSizeAndSnapshotsWhole)
{
    KTMediaPlayer mp;
    mp.flushPlayerWithMedia(item("hd.mp4"));
    KTVideoPlayView* view = mp.videoPlayView();
    ASSERT_TRUE(view);
    const auto window = windowWith(mp.playerView());
    mp.player()->setPlaybackState(MVPlayer::MVPlaybackStatePaused);
    const qint64 before = view->currentFrame().cacheKey();
    mp.player()->seekto(0.4);
    ASSERT_TRUE(waitFor([&] { return view->hasFrame && view->currentFrame().cacheKey() != before; }));
    const double dpr = view->devicePixelRatioF();
    const QSize drawn(std::ceil(view->rasWidth * dpr - 1e-6), std::ceil((2 * view->rasPosY - view->height()) * dpr - 1e-6));
    ASSERT_LE(drawn.width() * drawn.height() * 4, 1920 * 1080) << "the view is too large for this test";

    const QImage reference = pictureOf("hd.mp4", 10);
    const QImage frame = view->currentFrame();
    EXPECT_EQ(frame.size(), drawn);
    EXPECT_LT(testsupport::pictureDifference(frame, reference.scaled(frame.size(), Qt::IgnoreAspectRatio,
                                                                     Qt::SmoothTransformation)),
              8.0);
    const QImage snapshot = mp.curDisplayingImage();
    ASSERT_EQ(snapshot.size(), QSize(1920, 1080));
    EXPECT_LT(testsupport::pictureDifference(snapshot.convertToFormat(QImage::Format_RGB888), reference), 3.0);

    // Drawn at most of its size now, the paused picture is made whole again.
    window->resize(1700, 1100);
    ASSERT_TRUE(waitFor([&] { return view->currentFrame().width() == 1920; }));
    EXPECT_EQ(view->currentFrame().size(), QSize(1920, 1080));
}

// The second item's player replaces the first: from the flush on, the view
// paints nothing of the first item, then the second item's pictures.
TEST_F(PreviewPlayback, ASecondItemReplacesTheFirstOnScreen)
{
    KTMediaPlayer mp;
    mp.flushPlayerWithMedia(item("testsrc.mp4"));
    KTVideoPlayView* view = mp.videoPlayView();
    ASSERT_TRUE(view);
    const auto window = windowWith(mp.playerView());
    ASSERT_TRUE(waitFor([&] { return view->hasFrame; }));
    QTest::qWait(100); // the first player well under way, pictures queued

    PaintLog log(view);
    mp.flushPlayerWithMedia(item("blue.mp4"));
    EXPECT_EQ(mp.playerView(), view);
    view->repaint(); // what shows right after the flush
    ASSERT_EQ(log.painted.size(), 1u);
    ASSERT_TRUE(waitFor([&] { return !log.painted.empty() && !log.painted.back().isNull(); }));
    QTest::qWait(200);
    int bluePaints = 0;
    for (const QImage& painted : log.painted) {
        if (painted.isNull())
            continue;
        EXPECT_TRUE(blue(painted)) << "a picture of the first item was painted";
        bluePaints += blue(painted);
    }
    EXPECT_GE(bluePaints, 1);
    EXPECT_EQ(view->mvPlayer(), mp.player());
}

TEST_F(PreviewPlayback, AnAudioItemFeedsTheAudioViewUntilStopped)
{
    KTMediaPlayer mp;
    mp.flushPlayerWithMedia(item("tone.m4a"));
    KTAudioPlayView* view = mp.audioPlayView();
    ASSERT_TRUE(view);
    EXPECT_EQ(mp.videoPlayView(), nullptr);
    const auto window = windowWith(mp.playerView());

    // The tone is a sine at an eighth of full scale: its values swing both ways.
    ASSERT_TRUE(waitFor([&] {
        float low = 0, high = 0;
        for (const float v : view->curSamples()) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
        return high > 0.05f && low < -0.05f;
    }));
    for (const float v : view->curSamples())
        EXPECT_LE(std::fabs(v), 1.0f);

    mp.stopPlayer();
    EXPECT_TRUE(view->curSamples().isEmpty());
    QTest::qWait(300);
    EXPECT_TRUE(view->curSamples().isEmpty());
}

} // namespace
