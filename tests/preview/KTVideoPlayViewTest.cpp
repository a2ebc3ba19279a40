#include "KTVideoPlayView.h"
#include "MVFullFrame.h"
#include "MVPlayer.h"
#include "P_PlayerViewAction.h"
#include "PaintProbe.h"
#include "PlayViewTestKit.h"
#include "PlayerViewCropDelegate.h"
#include "XeeCropTool.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace playkit;
using paintprobe::paintOf;

namespace {

class RecordingCrop : public PlayerViewCropDelegate {
public:
    void playerViewDidChangeCropArea(const QRectF& rect) override { rects.push_back(rect); }
    std::vector<QRectF> rects;
};

class CountingAction : public P_PlayerViewAction {
public:
    void mouseDownOnPlayerViewEvent(KTPlayerActionView*, QMouseEvent*) override { ++calls; }
    void mouseDraggedOnPlayerViewEvent(KTPlayerActionView*, QMouseEvent*) override { ++calls; }
    void mouseMovedOnPlayerViewEvent(KTPlayerActionView*, QMouseEvent*) override { ++calls; }
    void mouseUpOnPlayerViewEvent(KTPlayerActionView*, QMouseEvent*) override { ++calls; }
    int calls = 0;
};

const QColor kFrame(0, 128, 0);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kGrey67 = QColor::fromRgbF(0.67f, 0.67f, 0.67f);
const QColor kGrey90 = QColor::fromRgbF(0.9f, 0.9f, 0.9f);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kDimFrame = over(kBlack, 0.5, kFrame);
const QColor kRedOnFrame = over(kRed, 0.5, kFrame);

// An edit-mode view whose 320 by 240 picture lies at (7, 7) at one point a
// pixel, with a free crop rectangle (100, 80, 120, 80): in view points
// x 107..227, y 87..167. The pointer is away from the view.
struct EditView {
    EditView()
    {
        view.resize(334, 254);
        view.setPointerLocator([] { return QPointF(-100, -100); });
        view.setMvPlayer(&player);
        view.setPlayerMode(1);
        view.setImgSize(QSizeF(320, 240));
        view.presentFrame(frameOf(player, solidFrame(320, 240, kFrame)));
        view.setCropDelegate(&crop);
        view.setActionDelegate(&action);
        view.setCropRect(QRectF(100, 80, 120, 80));
        view.setCropMode(3);
    }
    // Image pixel to view point.
    static QPointF at(double x, double y) { return QPointF(7 + x, 7 + y); }

    MVPlayer player;
    KTVideoPlayView view;
    RecordingCrop crop;
    CountingAction action;
};

} // namespace

TEST(KTVideoPlayView, FramesOfOtherPlayersAreDroppedAndSnapshotsKeepTheFrameSize)
{
    KTVideoPlayView view;
    MVPlayer shown, other;
    view.presentFrame(frameOf(shown, solidFrame(8, 8, Qt::red))); // no player yet
    EXPECT_FALSE(view.hasFrame);

    view.setMvPlayer(&shown);
    EXPECT_EQ(shown.display(), &view);
    view.presentFrame(frameOf(other, solidFrame(8, 8, Qt::red)));
    EXPECT_FALSE(view.hasFrame);
    EXPECT_TRUE(view.curDisplayingImage().isNull());
    EXPECT_TRUE(view.curDisplayingImageData().isEmpty());

    QImage picture = solidFrame(201, 100, QColor(10, 200, 30));
    picture.setPixelColor(0, 0, QColor(250, 5, 6));
    view.presentFrame(frameOf(shown, picture));
    EXPECT_TRUE(view.hasFrame);
    view.setImgSize(QSizeF(1920, 1080)); // the next item's size, before its first frame
    const QImage snapshot = view.curDisplayingImage();
    EXPECT_EQ(snapshot.size(), QSize(201, 100));
    EXPECT_EQ(snapshot.pixelColor(0, 0), QColor(250, 5, 6));
    EXPECT_EQ(snapshot.pixelColor(200, 99), QColor(10, 200, 30));

    const QByteArray jpeg = view.curDisplayingImageData();
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    const QImage decoded = QImage::fromData(jpeg, "JPG");
    EXPECT_EQ(decoded.size(), QSize(201, 100));
    EXPECT_TRUE(near(decoded.pixelColor(100, 50), QColor(10, 200, 30), 8));

    int w = 0, h = 0;
    const QByteArray packed = view.curDrawingImgDataWithWidthHeight(&w, &h);
    EXPECT_EQ(QSize(w, h), QSize(201, 100));
    ASSERT_EQ(packed.size(), 201 * 100 * 3);
    EXPECT_EQ(QColor(quint8(packed[0]), quint8(packed[1]), quint8(packed[2])), QColor(250, 5, 6));
    EXPECT_EQ(QColor(quint8(packed[201 * 3]), quint8(packed[201 * 3 + 1]), quint8(packed[201 * 3 + 2])),
              QColor(10, 200, 30));

    // Stopping clears the picture but keeps the frame for snapshots.
    view.flushDisplay();
    EXPECT_FALSE(view.hasFrame);
    EXPECT_EQ(view.curDisplayingImage().size(), QSize(201, 100));

    // A new player: the old one no longer draws here, and its frames are dropped.
    view.setMvPlayer(&other);
    EXPECT_EQ(shown.display(), nullptr);
    EXPECT_EQ(other.display(), &view);
    view.presentFrame(frameOf(shown, solidFrame(4, 4, Qt::blue)));
    EXPECT_FALSE(view.hasFrame);
}

// Which thread freed a decoded picture's buffer (a decoder's pool frees its
// buffers the same way, under its lock).
struct FreedBuffer {
    std::mutex lock;
    bool freed = false;
    std::thread::id on;
};

void noteFree(void* opaque, uint8_t* data)
{
    av_free(data);
    auto* record = static_cast<FreedBuffer*>(opaque);
    std::lock_guard<std::mutex> guard(record->lock);
    record->freed = true;
    record->on = std::this_thread::get_id();
}

// A decoded 4:2:0 picture in one buffer that tells where it is freed.
AVFrame* decodedPicture(int width, int height, FreedBuffer* record)
{
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    const int size = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, 1);
    auto* data = static_cast<uint8_t*>(av_mallocz(size));
    frame->buf[0] = av_buffer_create(data, size, noteFree, record, 0);
    av_image_fill_arrays(frame->data, frame->linesize, data, AV_PIX_FMT_YUV420P, width, height, 1);
    return frame;
}

// A picture drawn smaller than it was decoded comes with the whole decoded
// picture beside it, for snapshots. When a newer picture replaces it, the
// decoded one goes back to its decoder, whose pool may stay locked while the
// decoder makes a new picture: the window's thread never does that.
TEST(KTVideoPlayView, AReplacedPictureGoesBackToItsDecoderOffTheWindowsThread)
{
    static FreedBuffer record; // outlives the view and the freeing thread's work
    {
        std::lock_guard<std::mutex> guard(record.lock);
        record.freed = false;
    }
    const auto freed = [] {
        std::lock_guard<std::mutex> guard(record.lock);
        return record.freed;
    };
    KTVideoPlayView view;
    view.resize(320, 240);
    MVPlayer player;
    view.setMvPlayer(&player);
    view.setImgSize(QSizeF(1920, 1080));
    {
        AVFrame* decoded = decodedPicture(1920, 1080, &record);
        MVVideoFrame frame = frameOf(player, solidFrame(320, 180, kFrame));
        frame.full = MVFullFrame::wrap(decoded, MVFrameOrientation());
        av_frame_free(&decoded); // the decoder's own reference
        ASSERT_TRUE(frame.full);
        view.presentFrame(frame);
    }
    EXPECT_EQ(view.curDisplayingImage().size(), QSize(1920, 1080));
    EXPECT_FALSE(freed());

    view.presentFrame(frameOf(player, solidFrame(320, 180, kBlue)));
    paintOf(view);
    ASSERT_TRUE(QTest::qWaitFor(freed, 30000));
    std::lock_guard<std::mutex> guard(record.lock);
    EXPECT_NE(record.on, std::this_thread::get_id());
}

TEST(KTVideoPlayView, PlayerAndViewForgetEachOtherWhicheverGoesFirst)
{
    {
        KTVideoPlayView view;
        auto player = std::make_unique<MVPlayer>();
        const MVVideoFrame stale = frameOf(*player, solidFrame(4, 4, Qt::red));
        view.setMvPlayer(player.get());
        player.reset();
        EXPECT_EQ(view.mvPlayer(), nullptr);
        view.presentFrame(stale);
        EXPECT_FALSE(view.hasFrame);
        paintOf(view);
    }
    {
        MVPlayer player;
        auto view = std::make_unique<KTVideoPlayView>();
        view->setMvPlayer(&player);
        view.reset();
        EXPECT_EQ(player.display(), nullptr);
        player.stop();
    }
}

// The centre of the strongly red pixels inside a widget region, as fractions
// of the region (x from the left, y from the top); (-1, -1) with none.
QPointF redCentre(const QImage& image, const QRect& region)
{
    double sx = 0, sy = 0;
    int lit = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) {
                sx += x - region.left() + 0.5;
                sy += y - region.top() + 0.5;
                ++lit;
            }
        }
    if (lit == 0)
        return QPointF(-1, -1);
    return QPointF(sx / lit / region.width(), sy / lit / region.height());
}

// The watermark is laid out on the picture that is kept: each position is a
// corner (or the centre) of the crop region, also where the crop leaves out
// that corner of the source; in the preview, where the region fills the view,
// and in the sheet, where the region lies inside the whole picture.
TEST(KTVideoPlayView, WatermarkLiesOnTheKeptPicture)
{
    // Quarters of a 1920 by 1080 picture, image coordinates (origin bottom-left).
    const QRectF topLeft(0, 540, 960, 540), topRight(960, 540, 960, 540);
    const QRectF bottomLeft(0, 0, 960, 540), bottomRight(960, 0, 960, 540);
    // In a 640 by 480 view: the preview fits the quarter to rows 60..420;
    // the sheet draws the whole picture at (7, 64, 626, 352).
    const QRect preview(0, 60, 640, 360);
    struct Case {
        int position;
        int mode;
        QRectF crop;
        QRect region; // the kept picture in the widget
        QPointF want; // the mark's centre in it, as fractions
    };
    // The 100-pixel square 10 pixels in from the edges of a 960 by 540 region.
    const double left = 60.0 / 960, right = 900.0 / 960, top = 60.0 / 540, bottom = 480.0 / 540;
    const Case cases[] = {
        {0, 0, bottomRight, preview, {left, top}},
        {1, 0, bottomLeft, preview, {right, top}},
        {2, 0, topLeft, preview, {0.5, 0.5}},
        {3, 0, topRight, preview, {left, bottom}},
        {4, 0, topLeft, preview, {right, bottom}},
        {0, 1, bottomRight, {320, 240, 313, 176}, {left, top}},
        {2, 1, bottomLeft, {7, 240, 313, 176}, {0.5, 0.5}},
        {4, 1, topLeft, {7, 64, 313, 176}, {right, bottom}},
    };
    // A red square, 10 points from the kept region's edges.
    WaterMarkOverlay mark;
    mark.waterMarkType = 1;
    mark.wmImage = solidFrame(100, 100, Qt::red);
    for (const Case& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.position) + " mode " + std::to_string(c.mode));
        MVPlayer player;
        KTVideoPlayView view;
        view.resize(640, 480);
        view.setPointerLocator([] { return QPointF(-100, -100); });
        view.setMvPlayer(&player);
        view.setPlayerMode(c.mode);
        view.setImgSize(QSizeF(1920, 1080));
        view.setCropRect(c.crop);
        if (c.mode != 0)
            view.setCropMode(3); // the free tool on the rectangle
        view.presentFrame(frameOf(player, solidFrame(1920, 1080, QColor(0, 160, 0))));
        mark.position = c.position;
        view.setWaterMarkOverlay(mark);
        const QImage image = paintOf(view);
        const QPointF seen = redCentre(image, c.region);
        EXPECT_NEAR(seen.x(), c.want.x(), 0.01) << seen.x() << "," << seen.y();
        EXPECT_NEAR(seen.y(), c.want.y(), 0.01) << seen.x() << "," << seen.y();
        // Nothing of it outside the kept picture.
        EXPECT_EQ(redCentre(image, QRect(0, 0, 640, c.region.top())), QPointF(-1, -1));
        EXPECT_EQ(redCentre(image, QRect(0, c.region.bottom() + 1, 640, 480 - c.region.bottom() - 1)),
                  QPointF(-1, -1));
    }
}

TEST(KTVideoPlayView, WatermarkStaysWithoutAFrameAndGoesOnRelease)
{
    MVPlayer player;
    KTVideoPlayView view;
    view.resize(640, 480);
    view.setMvPlayer(&player);
    view.setImgSize(QSizeF(1920, 1080));
    view.presentFrame(frameOf(player, solidFrame(1920, 1080, Qt::green)));
    WaterMarkOverlay mark; // a red picture over nearly all of it
    mark.waterMarkType = 1;
    mark.wmImage = solidFrame(16, 9, Qt::red);
    mark.position = 2;
    view.setWaterMarkOverlay(mark);
    view.flushDisplay();
    EXPECT_EQ(paintOf(view).pixelColor(320, 240), kRed);
    view.releasePlayer();
    EXPECT_FALSE(view.hasWaterMark());
    EXPECT_EQ(paintOf(view).pixelColor(320, 240), kBlack);
}

TEST(KTVideoPlayView, CropOverlayDrawing)
{
    EditView edit;
    const struct {
        const char* what;
        int x, y;
        QColor idle;   // pointer away
        QColor active; // pointer on the bottom-left corner
    } cases[] = {
        {"dimmed outside", 50, 50, kDimFrame, kDimFrame},
        {"dimmed border", 3, 3, kBlack, kBlack},
        {"inside", 150, 120, kFrame, kFrame},
        {"top frame line", 150, 167, kWhite, kWhite},
        {"bottom frame line", 150, 86, kWhite, kWhite},
        {"left frame line", 106, 120, kWhite, kWhite},
        {"right frame line", 227, 120, kWhite, kWhite},
        {"top outline", 150, 168, kGrey67, kGrey67},
        {"bottom outline", 150, 85, kGrey67, kGrey67},
        {"left outline", 105, 120, kGrey67, kGrey67},
        {"right outline", 228, 120, kGrey67, kGrey67},
        {"below the outline", 150, 84, kDimFrame, kDimFrame},
        {"beside the left outline", 104, 120, kDimFrame, kDimFrame},
        {"above the top outline", 150, 169, kDimFrame, kDimFrame},
        {"handle outline", 99, 90, kGrey67, kGrey67},
        {"handle outer dot", 99, 79, kGrey90, kGrey90},
        {"handle inner dot", 105, 85, kGrey90, kGrey90},
        {"handle inner line", 100, 90, kWhite, kBlue},
        {"handle inside", 102, 85, kFrame, kRedOnFrame},
        {"handle arm inside", 108, 82, kFrame, kRedOnFrame},
        {"left of the handle", 98, 90, kDimFrame, kDimFrame},
        {"top-right handle outline", 234, 170, kGrey67, kGrey67},
        {"top-right handle inner line", 233, 170, kWhite, kWhite},
        {"bottom-right handle outline", 234, 80, kGrey67, kGrey67},
        {"top-left handle inner line", 100, 170, kWhite, kWhite},
    };
    const QImage idle = paintOf(edit.view);
    hover(edit.view, QPointF(107.5, 87.5));
    ASSERT_EQ(edit.view.cropTool()->area, XeeCropTool::AreaBottomLeft);
    const QImage active = paintOf(edit.view);
    for (const auto& c : cases) {
        EXPECT_TRUE(near(cell(idle, c.x, c.y), c.idle)) << c.what << ": " << text(cell(idle, c.x, c.y));
        EXPECT_TRUE(near(cell(active, c.x, c.y), c.active)) << c.what << " (active): " << text(cell(active, c.x, c.y));
    }
}

TEST(KTVideoPlayView, CursorFollowsTheArea)
{
    EditView edit;
    KTVideoPlayView& view = edit.view;
    const struct {
        QPointF p;
        Qt::CursorShape shape;
    } cases[] = {
        {EditView::at(20, 20), Qt::CrossCursor},    {EditView::at(160, 120), Qt::OpenHandCursor},
        {EditView::at(160, 80.5), Qt::SizeVerCursor}, {EditView::at(160, 159.5), Qt::SizeVerCursor},
        {EditView::at(100.5, 120), Qt::SizeHorCursor}, {EditView::at(219.5, 120), Qt::SizeHorCursor},
        {EditView::at(100.5, 80.5), Qt::ArrowCursor}, {EditView::at(219.5, 159.5), Qt::ArrowCursor},
        {QPointF(2, 2), Qt::CrossCursor}, // the border outside the picture
    };
    for (const auto& c : cases) {
        hover(view, c.p);
        EXPECT_EQ(view.cursor().shape(), c.shape) << c.p.x() << "," << c.p.y();
    }

    // While the button is down the tool offers none: the cursor stays.
    hover(view, EditView::at(160, 120));
    press(view, EditView::at(160, 120));
    drag(view, EditView::at(60, 20));
    EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);
    release(view, EditView::at(60, 20));
    EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);

    // Leaving the bounds puts the arrow back once.
    view.updateCursorForMousePosition(QPointF(-5, 100));
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
    view.setPlayerMode(0);
    view.setCursor(Qt::CrossCursor);
    view.updateCursorForMousePosition(QPointF(100, 100));
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
}

TEST(KTVideoPlayView, PressAndDragReachTheCropDelegateInWholePixels)
{
    const struct {
        const char* name;
        QPointF press, to;
        QRectF told;
    } cases[] = {
        {"new rectangle outside the old one", EditView::at(30.5, 40.5), EditView::at(60.5, 20.5), {30, 20, 31, 21}},
        {"started beside the picture", QPointF(2, 2), EditView::at(10.5, 10.5), {0, 0, 11, 11}},
        {"moved", EditView::at(150.5, 110.5), EditView::at(160.5, 100.5), {110, 70, 120, 80}},
        {"right edge", EditView::at(219.5, 120.5), EditView::at(249.5, 120.5), {100, 80, 150, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditView edit;
        edit.crop.rects.clear();
        press(edit.view, c.press);
        drag(edit.view, c.to);
        release(edit.view, c.to);
        ASSERT_EQ(edit.crop.rects.size(), 1u);
        EXPECT_EQ(edit.crop.rects.back(), c.told);
        EXPECT_EQ(edit.view.cropTool()->croppingRect(), c.told);
        EXPECT_EQ(edit.action.calls, 0); // the tool took the mouse
    }
}

// Crop types fit the displayed picture: a 1920 by 1080 frame shown at 4:3 is
// 1440 pixels wide.
TEST(KTVideoPlayView, CropTypesFitTheDisplayedPicture)
{
    MVPlayer player;
    KTVideoPlayView view;
    RecordingCrop crop;
    view.resize(640, 480);
    view.setPointerLocator([] { return QPointF(-100, -100); });
    view.setCropDelegate(&crop);
    view.setDisplay_aspect_ratio({4, 3});
    view.setPlayerMode(1);
    view.setImgSize(QSizeF(1920, 1080));
    EXPECT_EQ(view.origenImgSize(), QSizeF(1440, 1080));

    crop.rects.clear();
    view.setCropMode(2);
    ASSERT_TRUE(view.cropTool());
    EXPECT_EQ(view.cropTool()->croppingRect(), QRectF(0, 135, 1440, 810));
    ASSERT_EQ(crop.rects.size(), 1u);
    EXPECT_EQ(crop.rects[0], QRectF(0, 135, 1440, 810));
    EXPECT_TRUE(view.cropRect().isNull()); // the view's own rectangle is not changed

    view.setCropMode(1);
    EXPECT_EQ(crop.rects.back(), QRectF(0, 0, 1440, 1080));

    // Free keeps the rectangle there is and tells nobody.
    const XeeCropTool* tool = view.cropTool();
    view.setCropMode(3);
    EXPECT_EQ(view.cropTool(), tool);
    EXPECT_EQ(view.cropTool()->croppingRect(), QRectF(0, 0, 1440, 1080));
    EXPECT_EQ(view.cropTool()->eumCropType(), 3);
    EXPECT_EQ(crop.rects.size(), 2u);

    view.setCropMode(0);
    EXPECT_EQ(view.tool(), nullptr);
    EXPECT_EQ(crop.rects.back(), QRectF());

    // Free without a tool starts from the view's rectangle, or the whole picture.
    view.setCropMode(3);
    EXPECT_EQ(view.cropTool()->croppingRect(), QRectF(0, 0, 1440, 1080));
    view.setCropMode(0);
    view.setCropRect(QRectF(10.5, 20, 300, 200));
    view.setCropMode(3);
    EXPECT_EQ(view.cropTool()->croppingRect(), QRectF(10, 20, 300, 200));
    EXPECT_EQ(crop.rects.size(), 4u);

    // Without a fit a tool goes on the view's rectangle as it is.
    view.setCropMode(0);
    view.setCropModeNoFit(1);
    EXPECT_EQ(view.cropTool()->croppingRect(), QRectF(10, 20, 300, 200));
    EXPECT_EQ(view.cropTool()->eumCropType(), 1);
    EXPECT_EQ(crop.rects.size(), 5u);
}

// A preview never shows the tool: drawing drops it, and the crop still cuts.
TEST(KTVideoPlayView, PreviewDropsTheToolButKeepsTheCut)
{
    MVPlayer player;
    KTVideoPlayView view;
    CountingAction action;
    view.resize(200, 100);
    view.setMvPlayer(&player);
    view.setActionDelegate(&action);
    view.setImgSize(QSizeF(200, 100));
    QImage picture = solidFrame(200, 100, Qt::green);
    QPainter(&picture).fillRect(QRect(100, 0, 100, 50), Qt::red); // top-right quarter
    view.presentFrame(frameOf(player, picture));
    view.setCropRect(QRectF(100, 50, 100, 50));
    view.setCropModeNoFit(3);
    ASSERT_TRUE(view.tool());
    view.updateAspectRatio();

    const QImage image = paintOf(view);
    EXPECT_EQ(view.tool(), nullptr);
    EXPECT_EQ(view.cropMode(), 0);
    EXPECT_EQ(view.cropRect(), QRectF(100, 50, 100, 50));
    EXPECT_EQ(image.pixelColor(5, 5), kRed);
    EXPECT_EQ(image.pixelColor(195, 95), kRed);

    // In preview the mouse goes to the action delegate.
    press(view, QPointF(50, 50));
    release(view, QPointF(50, 50));
    EXPECT_EQ(action.calls, 2);
}

// Every pixel of the view is painted, picture or black, whatever the fit:
// letterboxed, pillarboxed, fractional edges, a cropped preview, edit mode's
// border, and no frame at all.
TEST(KTVideoPlayView, EveryPixelIsPictureOrBlack)
{
    struct Case {
        const char* what;
        QSize view;
        QSize frame;
        int mode;
        QRectF crop;
        bool frameShown;
    };
    const Case cases[] = {
        {"letterboxed", {640, 480}, {1920, 1080}, 0, {}, true},
        {"pillarboxed", {640, 360}, {320, 240}, 0, {}, true},
        {"fractional edges", {333, 217}, {1920, 1080}, 0, {}, true},
        {"cropped preview", {401, 301}, {640, 480}, 0, {33.3, 20.7, 300.5, 111.1}, true},
        {"edit mode", {334, 254}, {321, 239}, 1, {}, true},
        {"no frame", {200, 100}, {}, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MVPlayer player;
        KTVideoPlayView view;
        view.resize(c.view);
        view.setMvPlayer(&player);
        view.setPlayerMode(c.mode);
        if (c.frameShown) {
            view.setImgSize(QSizeF(c.frame));
            view.setCropRect(c.crop);
            view.updateAspectRatio();
            view.presentFrame(frameOf(player, solidFrame(c.frame.width(), c.frame.height(), kFrame)));
        }
        const QImage painted = paintOf(view);
        int picture = 0;
        int other = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x) {
                const QColor p = painted.pixelColor(x, y);
                if (p == kFrame)
                    ++picture;
                else if (p != kBlack)
                    ++other;
            }
        EXPECT_EQ(other, 0);
        EXPECT_EQ(picture > 0, c.frameShown);
        EXPECT_EQ(painted.pixelColor(0, 0), kBlack);
    }
}
