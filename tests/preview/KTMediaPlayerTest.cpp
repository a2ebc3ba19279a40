/*
 * Tests KTMediaPlayer against small media files made once for the whole suite.
 * flushPlayerWithMedia picks a video or audio view for each item, connects a new player to that
 * view, and carries the item's mode, watermark and crop settings into it. The tests check how crop
 * rectangles convert from source pixels with a top-left origin to displayed pixels with a
 * bottom-left origin. They also check which crop delegates are told of changes, and that views,
 * windows and players can be destroyed in any order. PlayerLog's factory lets a test count players
 * and check that each old one is gone before the next is made.
 */
#include "ConvertRunner.h"
#include "KTAudioPlayView.h"
#include "KTMediaPlayer.h"
#include "KTVideoPlayView.h"
#include "MVPlayer.h"
#include "PaintProbe.h"
#include "PlayViewTestKit.h"
#include "PlayerViewCropDelegate.h"
#include "TestSupport.h"
#include "XeeCropTool.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace playkit;
using paintprobe::paintOf;
using testsupport::makeMedia;

namespace {

// Keeps every crop rectangle it is told of, in order, so a test can check both how many calls came
// and what each one carried.
class RecordingCrop : public PlayerViewCropDelegate {
public:
    void playerViewDidChangeCropArea(const QRectF& rect) override { rects.push_back(rect); }
    std::vector<QRectF> rects;
};

// Counts the players it makes and checks that the previous one has gone
// before the next is made.
struct PlayerLog {
    KTMediaPlayer::PlayerFactory factory()
    {
        // The lambda captures this, so the PlayerLog must outlive the KTMediaPlayer holding the
        // factory; the tests declare the log first for that reason.
        return [this] {
            // A QPointer becomes null when its MVPlayer is destroyed, so any non-null entry means
            // an earlier player was still alive when a new one was requested.
            for (const QPointer<MVPlayer>& p : made)
                EXPECT_TRUE(p.isNull()) << "an earlier player still lives";
            auto player = std::make_unique<MVPlayer>();
            // The raw pointer is recorded before ownership passes to the caller; the QPointer then
            // tracks its deletion.
            made.push_back(player.get());
            return player;
        };
    }
    std::vector<QPointer<MVPlayer>> made;
};

class PreviewPlayer : public ::testing::Test {
protected:
    // The files live in one temporary directory shared by all tests; deleting it in
    // TearDownTestSuite removes the files with it.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(dir->isValid());
        // A 640 by 480 test pattern of 0.2 s at 25 fps, in H.264, used as the plain video item.
        makeMedia(path("square.mp4"), {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=0.2", "-c:v",
                                       "libx264", "-pix_fmt", "yuv420p"});
        // Left half red, right half blue, pixels twice as wide as high.
        makeMedia(path("halves.mkv"),
                  {"-f", "lavfi", "-i", "color=c=red:size=320x240:rate=25:duration=0.2", "-vf",
                   "drawbox=x=160:y=0:w=160:h=240:color=blue:t=fill,setsar=2", "-c:v", "ffv1"});
        // Audio only, so flushing this item makes the player use its audio view.
        makeMedia(path("tone.m4a"), {"-f", "lavfi", "-i", "sine=frequency=440:duration=0.2", "-c:a", "aac"});
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString path(const QString& name) { return dir->filePath(name); }
    static KTMediaPtr item(const QString& file) { return testsupport::probedItem(file, "out", "mp4"); }
    static KTMediaPtr square() { return item(path("square.mp4")); }
    static KTMediaPtr tone() { return item(path("tone.m4a")); }

    // Static, so path() works only between SetUpTestSuite and TearDownTestSuite.
    static QTemporaryDir* dir;
};

QTemporaryDir* PreviewPlayer::dir = nullptr;

// Also when dimmed by the crop overlay.
bool bluish(const QColor& c)
{
    // Compares channels by ratio, not by exact colour, so a pure blue pixel still passes after the
    // overlay darkens it, as long as blue stays above 100.
    return c.blue() > 100 && c.blue() > 3 * c.red();
}
bool reddish(const QColor& c)
{
    return c.red() > 100 && c.red() > 3 * c.blue();
}

} // namespace

TEST_F(PreviewPlayer, FlushHandsTheItemToTheVideoView)
{
    struct Case {
        const char* name;
        QString file;
        int mode;
        QRectF crop; // source pixels, origin top-left
        int cropType;
        // Where the view should show the crop after the y axis is flipped and the pixel aspect
        // ratio is applied.
        QRectF viewCrop; // displayed pixels, origin bottom-left
        int viewCropMode;
        bool tool;
    };
    const QString anamorphic = testsupport::mediaPath("mp4parse/h264_white_frame_sar_16_9.mp4");
    // Square case: 480 − 20 − 50 = 410 gives the flipped y. Anamorphic case: x and width scale by
    // 16/9 (90→160, 360→640), and y flips within a 480-high frame (480 − 30 − 400 = 50).
    const Case cases[] = {
        {"crop flipped to the bottom-left origin", path("square.mp4"), 1, {10, 20, 100, 50}, 3, {10, 410, 100, 50}, 3,
         true},
        {"no crop: no tool whatever the type", path("square.mp4"), 1, {}, 2, {}, 0, false},
        {"zero width is no crop", path("square.mp4"), 1, {10, 20, 0, 50}, 3, {}, 0, false},
        {"negative width is no crop", path("square.mp4"), 1, {10, 20, -5, 50}, 3, {}, 0, false},
        {"16:9 pixels widen the crop", anamorphic, 1, {90, 30, 360, 400}, 1, {160, 50, 640, 400}, 1, true},
        {"preview keeps the cut without a tool", path("square.mp4"), 0, {10, 20, 100, 50}, 3, {10, 410, 100, 50}, 0,
         false},
    };
    // Each case builds its own KTMediaPlayer, so no view or player state carries over from the
    // previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KTMediaPtr media = item(c.file);
        media->setRcCroped(c.crop);
        media->setEumCropType(c.cropType);
        media->setWaterMarkType(0);
        // The case name doubles as watermark text, so the check on the overlay proves that this
        // item's settings reached this view.
        media->setWaterMartText(QString::fromLatin1(c.name));

        KTMediaPlayer mp;
        mp.setPlayerMode(c.mode);
        mp.flushPlayerWithMedia(media);
        KTVideoPlayView* view = mp.videoPlayView();
        ASSERT_TRUE(view);
        paintOf(*view); // a preview drops its tool when it draws
        EXPECT_EQ(mp.playerView(), view);
        EXPECT_EQ(view->objectName(), "videoPlayView");
        EXPECT_EQ(mp.audioPlayView(), nullptr);
        EXPECT_EQ(mp.curMedia(), media);
        ASSERT_TRUE(mp.player());
        EXPECT_EQ(view->mvPlayer(), mp.player());
        EXPECT_EQ(mp.player()->display(), view);
        EXPECT_EQ(mp.player()->volume(), 128.0);
        EXPECT_EQ(view->playerMode(), c.mode);
        EXPECT_EQ(view->display_aspect_ratio(), media->display_aspect_ratio());
        EXPECT_EQ(QSize(view->iWidth, view->iHeight), QSize(media->pixWidth(), media->pixHeight()));
        EXPECT_EQ(view->waterMarkOverlay().waterMarkText, QString::fromLatin1(c.name));
        EXPECT_EQ(view->cropRect(), c.viewCrop);
        EXPECT_EQ(view->cropMode(), c.viewCropMode);
        ASSERT_EQ(view->cropTool() != nullptr, c.tool);
        if (c.tool) {
            EXPECT_EQ(view->cropTool()->croppingRect(), c.viewCrop);
            EXPECT_EQ(view->cropTool()->eumCropType(), c.cropType);
        }
        // In preview mode the crop is applied through texture coordinates as fractions of the
        // displayed width, e.g. 10/640 and 100/640 for the square case.
        if (c.mode == 0 && !c.viewCrop.isNull()) {
            EXPECT_DOUBLE_EQ(view->texX, c.viewCrop.x() / media->displaySize().width());
            EXPECT_DOUBLE_EQ(view->texWidth, c.viewCrop.width() / media->displaySize().width());
        }
    }
}

// The mode is set while no view exists, and the first item is audio, so KTMediaPlayer must hold
// the mode until the video view is created by the second flush.
TEST_F(PreviewPlayer, ModeSetBeforeTheVideoViewExistsReachesIt)
{
    PlayerLog log;
    KTMediaPlayer mp(log.factory());
    EXPECT_EQ(mp.playerView(), nullptr);
    EXPECT_EQ(mp.player(), nullptr);
    mp.setPlayerMode(1);
    mp.flushPlayerWithMedia(tone());
    ASSERT_TRUE(mp.audioPlayView());
    EXPECT_EQ(mp.videoPlayView(), nullptr);
    mp.flushPlayerWithMedia(square());
    KTVideoPlayView* view = mp.videoPlayView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->playerMode(), 1);
    // Edit mode insets the picture by 7 on each side: 640 − 14 = 626 and 480 − 14 = 466.
    EXPECT_EQ(view->drawingRect(), QRectF(7, 7, 626, 466));

    mp.setPlayerMode(0);
    EXPECT_EQ(view->playerMode(), 0);
    EXPECT_EQ(view->drawingRect(), QRectF(0, 0, 640, 480));
    // One player per flush; the factory has already checked that the first one died before the
    // second was made.
    EXPECT_EQ(log.made.size(), 2u);
}

// The video view outlives its player: after an audio item it still paints,
// still answers snapshots, and takes no frames from anyone.
TEST_F(PreviewPlayer, VideoThenAudioLeavesAWorkingVideoView)
{
    PlayerLog log;
    KTMediaPlayer mp(log.factory());
    EXPECT_TRUE(mp.curDisplayingImage().isNull());
    const KTMediaPtr video = square();
    // A picture mark in the centre, opaque, over nearly the whole picture.
    video->setWaterMarkType(1);
    video->setWaterMarkImage(solidFrame(640, 480, Qt::red));
    video->setWmTransValue(1.0);
    video->setWmItemPosition(2);
    mp.flushPlayerWithMedia(video);
    KTVideoPlayView* view = mp.videoPlayView();
    ASSERT_TRUE(view);
    MVPlayer* first = mp.player();
    view->presentFrame(frameOf(*first, solidFrame(640, 480, Qt::green)));
    ASSERT_TRUE(view->hasFrame);
    // Made while the first player still exists and presented only after it is gone, to check that
    // a frame from a dead player is refused.
    const MVVideoFrame late = frameOf(*first, solidFrame(640, 480, Qt::blue));

    mp.flushPlayerWithMedia(tone());
    ASSERT_EQ(log.made.size(), 2u);
    EXPECT_TRUE(log.made[0].isNull()); // the first player is gone
    EXPECT_EQ(mp.playerView(), mp.audioPlayView());
    EXPECT_EQ(mp.player()->display(), mp.audioPlayView());
    EXPECT_EQ(view->mvPlayer(), nullptr);
    EXPECT_EQ(mp.audioPlayView()->dicAudioInfo().value("Title").toString(), "tone.m4a");

    // The snapshot is the last frame shown, and it survives the view losing its player.
    EXPECT_EQ(mp.curDisplayingImage().size(), QSize(640, 480));
    EXPECT_EQ(mp.curDisplayingImage().pixelColor(5, 5), QColor(Qt::green));
    EXPECT_FALSE(mp.curDisplayingImageData().isEmpty());

    view->presentFrame(late);
    // Even the current player's frame is refused, because that player now displays to the audio
    // view.
    view->presentFrame(frameOf(*mp.player(), solidFrame(640, 480, Qt::blue)));
    const QImage painted = paintOf(*view);
    EXPECT_EQ(painted.pixelColor(320, 240), QColor(Qt::red)); // the watermark, no frame
    EXPECT_EQ(mp.curDisplayingImage().pixelColor(5, 5), QColor(Qt::green));

    mp.stopPlayer();
    // stopPlayer also clears the watermark on the video view, though that view no longer has a
    // player.
    EXPECT_FALSE(view->hasWaterMark());
    EXPECT_EQ(mp.player()->playbackState(), MVPlayer::MVPlaybackStateStopped);
}

// A delegate is wired only to a video view that is showing when it is set; one set earlier, or
// while audio is shown, never hears anything.
TEST_F(PreviewPlayer, CropDelegateOnlyTakesWhileVideoIsShown)
{
    KTMediaPlayer mp;
    RecordingCrop early, first, ignored;
    mp.setCropDelegate(&early); // before any item
    mp.setPlayerMode(1);
    mp.flushPlayerWithMedia(square());
    KTVideoPlayView* view = mp.videoPlayView();
    // The pointer is reported far outside the view, so the real cursor position cannot affect the
    // crop tool.
    view->setPointerLocator([] { return QPointF(-100, -100); });
    mp.setCropMode(2);
    EXPECT_TRUE(early.rects.empty());
    // setCropMode also writes the crop type into the current item.
    EXPECT_EQ(mp.curMedia()->eumCropType(), 2);

    mp.setCropDelegate(&first);
    mp.setCropMode(1);
    ASSERT_EQ(first.rects.size(), 1u);
    // Crop type 1 starts with the whole 640 by 480 picture.
    EXPECT_EQ(first.rects[0], QRectF(0, 0, 640, 480));

    mp.flushPlayerWithMedia(tone());
    // Set while the audio view is shown; it stays silent even after the video view returns.
    mp.setCropDelegate(&ignored);
    mp.flushPlayerWithMedia(square());
    mp.setCropMode(2);
    EXPECT_TRUE(ignored.rects.empty());
    // The new item has no crop: the tool goes, and the delegate hears so.
    ASSERT_EQ(first.rects.size(), 3u);
    EXPECT_EQ(first.rects[1], QRectF());
    // Type 2 gives a 640 by 360 box centred vertically: (480 − 360) / 2 = 60.
    EXPECT_EQ(first.rects[2], QRectF(0, 60, 640, 360));
    EXPECT_TRUE(early.rects.empty());
}

// On a source with pixels twice as wide as high the user draws on the
// displayed picture; the delegate hears of the source pixels under it.
TEST_F(PreviewPlayer, AnamorphicCropCoversTheRegionDrawn)
{
    // The source is 320 by 240 with pixels of ratio 2:1, so it is displayed as 640 by 240.
    const KTMediaPtr media = item(path("halves.mkv"));
    ASSERT_EQ(media->pixWidth(), 320);
    ASSERT_EQ(media->sample_aspect_ratio(), (MVRatio{2, 1}));
    const QImage source = testsupport::firstFrame(path("halves.mkv"));
    ASSERT_EQ(source.size(), QSize(320, 240));

    KTMediaPlayer mp;
    RecordingCrop crop;
    mp.setPlayerMode(1);
    mp.flushPlayerWithMedia(media);
    mp.setCropDelegate(&crop);
    KTVideoPlayView* view = mp.videoPlayView();
    view->setPointerLocator([] { return QPointF(-100, -100); });
    // In the sheet's box: the 640 by 240 displayed picture at one point a
    // pixel, at (7, 7).
    QWidget sheet;
    auto* box = new QVBoxLayout(&sheet);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(mp.playerView());
    // 654 by 254 is the 640 by 240 picture plus the 7-point inset of edit mode on every side.
    sheet.resize(654, 254);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_EQ(view->size(), QSize(654, 254));
    view->presentFrame(frameOf(*mp.player(), source));
    mp.setCropMode(3);
    // Crop type 3 starts with the whole displayed picture.
    ASSERT_EQ(view->cropTool()->croppingRect(), QRectF(0, 0, 640, 240));

    // Drag the left edge to the middle of the displayed picture.
    press(*view, QPointF(7.5, 127));
    drag(*view, QPointF(327.5, 127));
    release(*view, QPointF(327.5, 127));
    ASSERT_FALSE(crop.rects.empty());
    const QRectF told = crop.rects.back();
    // The left edge moves from displayed x 0.5 (7.5 − 7) to 320.5. Halving by the 2:1 pixel ratio
    // gives source x 160 and width 320 / 2 = 160.
    EXPECT_EQ(told, QRectF(160, 0, 160, 240));

    // What the user sees inside the rectangle is blue, outside red...
    const QImage shown = paintOf(*view);
    EXPECT_TRUE(bluish(cell(shown, 7 + 330, 100))) << text(cell(shown, 337, 100));
    EXPECT_TRUE(bluish(cell(shown, 7 + 630, 200)));
    EXPECT_TRUE(reddish(cell(shown, 7 + 300, 100))) << text(cell(shown, 307, 100));
    // ...and so are the source pixels the item will crop to.
    const QRect kept(int(told.x()), int(240 - told.y() - told.height()), int(told.width()), int(told.height()));
    // Every third pixel in each direction is enough to cover both halves.
    for (int y = 0; y < 240; y += 3)
        for (int x = 0; x < 320; x += 3) {
            const QColor c = source.pixelColor(x, y);
            ASSERT_TRUE(kept.contains(x, y) ? bluish(c) : reddish(c)) << x << "," << y;
        }

    // Stored in the item and shown again, the rectangle is where it was drawn.
    media->setRcCroped(QRectF(kept));
    media->setEumCropType(3);
    mp.flushPlayerWithMedia(media);
    // Source x and width double on display: 160 becomes 320 for both.
    EXPECT_EQ(view->cropRect(), QRectF(320, 0, 320, 240));
    EXPECT_EQ(view->cropTool()->croppingRect(), QRectF(320, 0, 320, 240));

    // The same rectangle handed in from outside lands in the same place.
    mp.setCropRect(QRectF(80, 0, 80, 240));
    // setCropRect takes source pixels as well, so 80 and 80 double to 160 and 160.
    EXPECT_EQ(view->cropRect(), QRectF(160, 0, 160, 240));
}

// Views, windows and players may go in any order.
TEST_F(PreviewPlayer, ClosingInAnyOrderIsClean)
{
    {
        SCOPED_TRACE("the window that embeds the view goes first");
        auto mp = std::make_unique<KTMediaPlayer>();
        mp->flushPlayerWithMedia(square());
        auto window = std::make_unique<QWidget>();
        auto* box = new QVBoxLayout(window.get());
        box->addWidget(mp->playerView());
        // Destroying the window deletes the embedded view, and KTMediaPlayer must drop its
        // pointers to it.
        window.reset();
        EXPECT_EQ(mp->videoPlayView(), nullptr);
        EXPECT_EQ(mp->playerView(), nullptr);
        EXPECT_EQ(mp->player()->display(), nullptr);
        // These calls with no view must not crash; the mode is kept and reaches the view made by
        // the next flush.
        mp->setPlayerMode(1);
        mp->setCropMode(3);
        mp->stopPlayer();
        mp->flushPlayerWithMedia(square()); // a view is made anew
        ASSERT_TRUE(mp->videoPlayView());
        EXPECT_EQ(mp->videoPlayView()->playerMode(), 1);
        mp.reset();
    }
    {
        SCOPED_TRACE("the player goes first, its view embedded");
        auto window = std::make_unique<QWidget>();
        auto mp = std::make_unique<KTMediaPlayer>();
        mp->flushPlayerWithMedia(square());
        mp->flushPlayerWithMedia(tone());
        QPointer<KTVideoPlayView> video = mp->videoPlayView();
        QPointer<KTAudioPlayView> audio = mp->audioPlayView();
        // Though reparented to the window, both views are deleted with KTMediaPlayer, leaving the
        // window with no child widgets.
        video->setParent(window.get());
        audio->setParent(window.get());
        mp.reset();
        EXPECT_TRUE(video.isNull());
        EXPECT_TRUE(audio.isNull());
        EXPECT_TRUE(window->findChildren<QWidget*>().isEmpty());
    }
    {
        SCOPED_TRACE("a view deleted by hand while its player plays");
        KTMediaPlayer mp;
        mp.flushPlayerWithMedia(square());
        // Deleting the view by hand clears the player's display, and later flushes build a new
        // view.
        delete mp.videoPlayView();
        EXPECT_EQ(mp.player()->display(), nullptr);
        mp.stopPlayer();
        mp.flushPlayerWithMedia(tone());
        mp.flushPlayerWithMedia(square());
        EXPECT_TRUE(mp.videoPlayView());
    }
    {
        SCOPED_TRACE("stopped, then dropped; a null item only stops");
        KTMediaPlayer mp;
        mp.flushPlayerWithMedia(square());
        mp.stopPlayer();
        // A null item drops both the player and the item; every later call must cope with having
        // neither.
        mp.flushPlayerWithMedia(nullptr);
        EXPECT_EQ(mp.player(), nullptr);
        EXPECT_EQ(mp.curMedia(), nullptr);
        mp.setCropMode(1);
        mp.setPreviewDelegate(nullptr);
        mp.forceDisplay();
    }
}
