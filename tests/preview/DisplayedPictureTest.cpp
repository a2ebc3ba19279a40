#include "DisplayedPicture.h"
#include "MVFullFrame.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr int kWaitMs = 60000; // generous, never a measure of speed

// A decoded 4:2:0 picture of one colour (limited-range BT.601 values).
std::shared_ptr<const MVFullFrame> decoded(int width, int height, int y, int u, int v)
{
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0)
        return {};
    for (int row = 0; row < height; ++row)
        std::memset(frame->data[0] + row * frame->linesize[0], y, width);
    for (int row = 0; row < (height + 1) / 2; ++row) {
        std::memset(frame->data[1] + row * frame->linesize[1], u, (width + 1) / 2);
        std::memset(frame->data[2] + row * frame->linesize[2], v, (width + 1) / 2);
    }
    auto full = MVFullFrame::wrap(frame, MVFrameOrientation());
    av_frame_free(&frame);
    return full;
}

bool reddish(const QColor& c)
{
    return c.red() > 200 && c.green() < 50 && c.blue() < 50;
}

// The picture as seen, whole and as a thumbnail: from the decoded picture
// when there is one (the shown copy is smaller), at the display aspect.
TEST(DisplayedPicture, WholeAndFittedAtTheDisplaySize)
{
    const QImage smallCopy = [] {
        QImage i(64, 36, QImage::Format_RGB32);
        i.fill(Qt::blue); // a smaller copy: never what is written when the whole is there
        return i;
    }();
    const QImage onlyShown = [] {
        QImage i(201, 100, QImage::Format_RGB888);
        i.fill(QColor(230, 10, 10));
        return i;
    }();
    struct Case {
        const char* name;
        std::shared_ptr<const MVFullFrame> full;
        QImage shown;
        MVRatio dar;
        QSize whole;
        int side;
        QSize thumbnail;
    };
    const Case cases[] = {
        {"4K decoded, shown small", decoded(3840, 2160, 81, 90, 240), smallCopy, {16, 9}, {3840, 2160}, 256, {256, 144}},
        {"wide pixels", decoded(160, 120, 81, 90, 240), smallCopy, {8, 3}, {320, 120}, 192, {192, 72}},
        {"no decoded picture", nullptr, onlyShown, {0, 0}, {201, 100}, 402, {201, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.full || !c.shown.isNull());
        const DisplayedPicture picture(c.full, c.shown, c.dar);
        ASSERT_FALSE(picture.isNull());
        const QImage whole = picture.image();
        EXPECT_EQ(whole.size(), c.whole);
        EXPECT_TRUE(reddish(whole.pixelColor(whole.width() / 2, whole.height() / 2)));
        const QImage thumbnail = picture.fitted(c.side);
        EXPECT_EQ(thumbnail.size(), c.thumbnail);
        EXPECT_TRUE(reddish(thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2)));
        EXPECT_FALSE(thumbnail.hasAlphaChannel());
    }
    EXPECT_TRUE(DisplayedPicture().isNull());
    EXPECT_TRUE(DisplayedPicture().image().isNull());
    EXPECT_TRUE(DisplayedPicture().fitted(100).isNull());
}

// The work runs on another thread, in the order given, and its result comes
// back on the main thread; a result whose receiver has gone is dropped.
TEST(DisplayedPicture, WorkRunsOffTheMainThreadAndComesBackInOrder)
{
    std::mutex lock;
    std::condition_variable changed;
    bool release = false;
    auto* gone = new QObject;
    QObject here;
    std::vector<int> delivered;
    std::thread::id workedOn;
    DisplayedPicture::offThread<int>(
        gone,
        [&] {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return release; });
            return 1;
        },
        [&](int r) { delivered.push_back(r); });
    DisplayedPicture::offThread<int>(
        &here,
        [&] {
            workedOn = std::this_thread::get_id();
            return 2;
        },
        [&](int r) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            delivered.push_back(r);
        });
    DisplayedPicture::offThread<int>(&here, [] { return 3; }, [&](int r) { delivered.push_back(r); });
    delete gone; // before its work has even ended
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    changed.notify_all();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() >= 2; }, kWaitMs));
    EXPECT_EQ(delivered, (std::vector<int>{2, 3}));
    EXPECT_NE(workedOn, std::this_thread::get_id());
}

} // namespace
