/*
 * Tests MVBoxShrink: takes() decides which pixel formats it accepts, shrunkSide gives an output
 * side for a side and a factor, and shrink() reduces every plane by block averaging. The exactness
 * test fills a source frame with seeded random bytes, shrinks it, then recomputes each block mean
 * by brute force and compares.
 */
#include "MVBoxShrink.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <memory>
#include <random>

namespace {

// Deleter for unique_ptr; av_frame_free releases the frame and its buffers.
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

FramePtr picture(int width, int height, AVPixelFormat format)
{
    FramePtr frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = format;
    // A null return on allocation failure is caught by the assert at the call site.
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    return frame;
}

int planeSide(int side, int shift)
{
    // Divides by 2 to the power shift rounding up, as chroma plane sides do: for 1281 and shift 1,
    // -1281 >> 1 floors to -641, so the result is 641.
    return -((-side) >> shift);
}

} // namespace

// Every output sample of every plane is the rounded mean of the block it
// covers, edge blocks of sides that are not multiples of the factors
// included, for subsampled and full chroma alike.
TEST(MVBoxShrink, EverySampleIsTheMeanOfItsBlock)
{
    struct Case {
        int width, height;
        AVPixelFormat format;
        int kx, ky;
    };
    const Case cases[] = {
        {1920, 1080, AV_PIX_FMT_YUV420P, 3, 3}, {1281, 721, AV_PIX_FMT_YUV420P, 2, 2},
        {641, 363, AV_PIX_FMT_YUV420P, 5, 4},   {97, 61, AV_PIX_FMT_YUVJ420P, 7, 6},
        {203, 101, AV_PIX_FMT_YUV422P, 3, 2},   {130, 77, AV_PIX_FMT_YUV444P, 6, 1},
        {333, 250, AV_PIX_FMT_YUV420P, 16, 16}, {64, 9, AV_PIX_FMT_YUV410P, 1, 4},
    };
    // A fixed seed keeps the filled samples, and so any failure, reproducible.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " "
            + av_get_pix_fmt_name(c.format) + " by " + std::to_string(c.kx) + "x" + std::to_string(c.ky);
        ASSERT_TRUE(MVBoxShrink::takes(c.format)) << name;
        const FramePtr from = picture(c.width, c.height, c.format);
        const FramePtr to = picture(MVBoxShrink::shrunkSide(c.width, c.kx), MVBoxShrink::shrunkSide(c.height, c.ky),
                                    c.format);
        ASSERT_TRUE(from && to);
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(c.format);
        for (int plane = 0; plane < 3; ++plane) {
            // Plane 0 is luma at full size; planes 1 and 2 are shrunk by the format's chroma
            // shifts, so YUV410P's 64x9 gives chroma planes of 16x3.
            const int shiftX = plane ? desc->log2_chroma_w : 0;
            const int shiftY = plane ? desc->log2_chroma_h : 0;
            // Only the visible samples are written; padding beyond each row's width within
            // linesize is left as allocated and never read below.
            for (int row = 0; row < planeSide(c.height, shiftY); ++row)
                for (int col = 0; col < planeSide(c.width, shiftX); ++col)
                    from->data[plane][row * from->linesize[plane] + col] = uint8_t(random());
        }
        MVBoxShrink::shrink(from.get(), to.get(), c.kx, c.ky);
        for (int plane = 0; plane < 3; ++plane) {
            const int shiftX = plane ? desc->log2_chroma_w : 0;
            const int shiftY = plane ? desc->log2_chroma_h : 0;
            const int fromWidth = planeSide(c.width, shiftX), fromHeight = planeSide(c.height, shiftY);
            int wrong = 0;
            for (int row = 0; row < planeSide(to->height, shiftY); ++row)
                for (int col = 0; col < planeSide(to->width, shiftX); ++col) {
                    int sum = 0, count = 0;
                    // The min clips blocks at the source edge, so a partial block is averaged over
                    // fewer samples: with width 1281 and kx 2, column 640 covers only x = 1280.
                    for (int y = row * c.ky; y < std::min(fromHeight, (row + 1) * c.ky); ++y)
                        for (int x = col * c.kx; x < std::min(fromWidth, (col + 1) * c.kx); ++x) {
                            sum += from->data[plane][y * from->linesize[plane] + x];
                            ++count;
                        }
                    // An empty block would mean the output is larger than shrunkSide's blocks can
                    // cover.
                    ASSERT_GT(count, 0) << name;
                    const double mean = double(sum) / count;
                    const int got = to->data[plane][row * to->linesize[plane] + col];
                    // A rounded mean lies within 0.5 of the exact one; the extra 0.01 absorbs
                    // floating error at exact halves.
                    if (std::abs(got - mean) > 0.51)
                        ++wrong;
                }
            // Mismatches are counted rather than asserted one by one so that a bad plane reports a
            // single failure.
            EXPECT_EQ(wrong, 0) << name << ", plane " << plane;
        }
    }
}

// Formats whose samples are not one byte each on three planes of their own
// are left to the scaler.
TEST(MVBoxShrink, TakesOnlyThreePlanesOfBytes)
{
    // Three planes of one byte per sample, full or subsampled chroma, full-range variant included.
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV444P})
        EXPECT_TRUE(MVBoxShrink::takes(format)) << av_get_pix_fmt_name(format);
    // Interleaved chroma, 10-bit samples, an alpha plane, planar GBR, packed RGB, one gray plane
    // and palette must all be refused.
    for (const AVPixelFormat format : {AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUVA420P, AV_PIX_FMT_GBRP,
                                       AV_PIX_FMT_RGB24, AV_PIX_FMT_GRAY8, AV_PIX_FMT_PAL8})
        EXPECT_FALSE(MVBoxShrink::takes(format)) << av_get_pix_fmt_name(format);
}
