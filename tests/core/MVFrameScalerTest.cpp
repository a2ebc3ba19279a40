/*
 * Checks MVFrameScaler's static scaledSize rule against a table of stored sizes, boxes and
 * orientations, then runs convert with both filters on synthetic two-colour 4:2:0 frames. Each
 * converted image must have the size scaledSize predicts, and every pixel away from the seam must
 * stay close to pure red or blue. Odd sides are included so the last column and row are checked.
 */
#include "MVFrameScaler.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

// Pictures are scaled down to the drawn size, per side, never up, turned
// pictures against the turned box, and only when that drops most pixels.
TEST(MVFrameScaler, ScaledSizeFitsTheBoxNeverUp)
{
    struct Case {
        const char* name;
        QSize stored, box;
        MVFrameOrientation orientation;
        QSize expected;
    };
    // In the quarter-turn case the 1080x1920 stored picture is measured against the box turned to
    // 360x640, so the result stays in stored orientation.
    const Case cases[] = {
        {"no box: its own size", {1920, 1080}, {}, {}, {1920, 1080}},
        {"drawn at a third", {1920, 1080}, {640, 360}, {}, {640, 360}},
        {"drawn larger: never up", {1920, 1080}, {3840, 2160}, {}, {1920, 1080}},
        {"drawn at two thirds: whole, the direct path is cheaper", {1920, 1080}, {1280, 720}, {}, {1920, 1080}},
        {"drawn at half: a quarter of the pixels", {1920, 1080}, {960, 540}, {}, {960, 540}},
        {"anamorphic box, per side", {720, 576}, {320, 180}, {}, {320, 180}},
        {"quarter turn: the box turned too", {1080, 1920}, {640, 360}, {90, false}, {360, 640}},
        {"4k drawn small", {3840, 2160}, {640, 360}, {}, {640, 360}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MVFrameScaler::scaledSize(c.stored, c.box, c.orientation), c.expected) << c.name;
}

namespace {

// av_frame_free takes the pointer's address, so it is given the local copy.
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// A 4:2:0 picture of any size (limited range, BT.601), red on its left half
// and blue on its right half, the odd sample (of an odd width) blue.
FramePtr twoColourFrame(int width, int height)
{
    FramePtr frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->colorspace = AVCOL_SPC_BT470BG;
    frame->color_range = AVCOL_RANGE_MPEG;
    // A null return lets the caller's ASSERT_NE end the case instead of writing into missing
    // planes.
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    // The blue half starts on an even luma column, so it also starts on a whole chroma sample:
    // 1281 gives 640, and 1279 gives 638.
    const int half = (width / 2) & ~1;
    // Rounding up gives an odd last luma column its own chroma sample; 1281 gives 641.
    const int chromaWidth = (width + 1) / 2;
    for (int row = 0; row < height; ++row) {
        uint8_t* luma = frame->data[0] + row * frame->linesize[0];
        // In limited-range BT.601, Y 81, Cb 90, Cr 240 is red, and Y 41, Cb 240, Cr 110 is blue.
        std::memset(luma, 81, size_t(half));
        std::memset(luma + half, 41, size_t(width - half));
    }
    // (height + 1) / 2 rows cover the last luma row of an odd height.
    for (int row = 0; row < (height + 1) / 2; ++row) {
        uint8_t* u = frame->data[1] + row * frame->linesize[1];
        uint8_t* v = frame->data[2] + row * frame->linesize[2];
        std::memset(u, 90, size_t(half / 2));
        std::memset(u + half / 2, 240, size_t(chromaWidth - half / 2));
        std::memset(v, 240, size_t(half / 2));
        std::memset(v + half / 2, 110, size_t(chromaWidth - half / 2));
    }
    return frame;
}

} // namespace

// Both filters give every pixel of a two-coloured picture its colour (but
// near the seam), the last column and row included, whatever the parity of
// the sides.
TEST(MVFrameScaler, EveryPixelKeepsItsColourAtAnySize)
{
    struct Case {
        QSize stored, box;
    };
    const Case cases[] = {
        {{1920, 1080}, {640, 360}}, {{1281, 721}, {640, 360}}, {{1279, 719}, {427, 240}},
        {{641, 361}, {320, 180}},   {{1281, 721}, {}},         {{17, 9}, {}},
    };
    for (const Case& c : cases) {
        const FramePtr frame = twoColourFrame(c.stored.width(), c.stored.height());
        ASSERT_NE(frame, nullptr);
        // One scaler serves both filters, so a second convert on the same scaler is exercised too.
        MVFrameScaler scaler;
        for (const auto filter : {MVFrameScaler::Filter::Fast, MVFrameScaler::Filter::Fine}) {
            const QImage image = scaler.convert(frame.get(), {}, c.box, filter);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), MVFrameScaler::scaledSize(c.stored, c.box, {}));
            int worst = 0;
            QPoint where;
            // This maps the source seam into output columns; 1281 wide into 640 gives 640 * 640 /
            // 1281, about 319.75.
            const double seam = double((c.stored.width() / 2) & ~1) * image.width() / c.stored.width();
            for (int row = 0; row < image.height(); ++row)
                for (int col = 0; col < image.width(); ++col) {
                    // Both filters blend across the seam, so columns within 4 pixels of it are
                    // left out.
                    if (std::abs(col + 0.5 - seam) < 4)
                        continue;
                    const QRgb px = image.pixel(col, row);
                    const bool red = col + 0.5 < seam;
                    // The largest channel distance from the expected pure colour; worst keeps the
                    // maximum and where it occurred, for the failure message.
                    const int off = std::max({std::abs(qRed(px) - (red ? 255 : 0)), std::abs(qGreen(px) - 0),
                                              std::abs(qBlue(px) - (red ? 0 : 255))});
                    if (off > worst) {
                        worst = off;
                        where = QPoint(col, row);
                    }
                }
            EXPECT_LE(worst, 12) << c.stored.width() << "x" << c.stored.height() << " into " << image.width()
                                 << "x" << image.height() << (filter == MVFrameScaler::Filter::Fast ? " fast" : " fine")
                                 << ": worst at " << where.x() << "," << where.y();
        }
    }
}
