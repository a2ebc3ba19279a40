/*
 * Shrinks the three planes of an 8-bit planar picture by whole factors with a box filter. For each
 * output row, shrinkPlane has sumRows add the source rows it covers into one 16-bit sum a column.
 * It then averages kx neighbouring sums for each output sample. One sums buffer is reused for
 * every row and plane, and luma and both subsampled chroma planes take the same factors, their
 * sides found by rounding up.
 */
#include "MVBoxShrink.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The fixed-point reciprocal's fraction bits: as many as keep 255 times a
// block's size, times the reciprocal, within 32 bits, which makes the mean
// exact to within rounding for blocks up to kMaxFactor squared.
constexpr int kShift = 24;

struct Plane {
    const uint8_t* data;
    int stride;
    int width;
    int height;
};

// Column sums of `count` rows, up to four rows a pass (plain element-wise
// adds, which the compiler turns into vector code; fewer passes over the
// sums than a pass a row).
void sumRows(const Plane& from, int first, int count, uint16_t* sums)
{
    const uint8_t* row = from.data + ptrdiff_t(first) * from.stride;
    const ptrdiff_t stride = from.stride;
    const int width = from.width;
    for (int done = 0; done < count;) {
        const int take = std::min(4, count - done);
        const uint8_t* a = row;
        const uint8_t* b = row + stride;
        const uint8_t* c = row + 2 * stride;
        const uint8_t* d = row + 3 * stride;
        // The first pass writes the sums instead of adding to them, so the buffer needs no
        // clearing between rows; at most 16 rows of 255 add up to 4080, which fits 16 bits.
        const bool fresh = done == 0;
        switch (take) {
        case 1:
            for (int x = 0; x < width; ++x)
                sums[x] = uint16_t((fresh ? 0 : sums[x]) + a[x]);
            break;
        case 2:
            for (int x = 0; x < width; ++x)
                sums[x] = uint16_t((fresh ? 0 : sums[x]) + a[x] + b[x]);
            break;
        case 3:
            for (int x = 0; x < width; ++x)
                sums[x] = uint16_t((fresh ? 0 : sums[x]) + a[x] + b[x] + c[x]);
            break;
        default:
            for (int x = 0; x < width; ++x)
                sums[x] = uint16_t((fresh ? 0 : sums[x]) + a[x] + b[x] + c[x] + d[x]);
            break;
        }
        done += take;
        row += take * stride;
    }
}

// The row's whole blocks: each output the mean of K neighbouring column
// sums, by a fixed-point reciprocal of the block's size.
template <int K>
void averageBlocks(const uint16_t* sums, int blocks, uint32_t reciprocal, uint8_t* out)
{
    for (int x = 0; x < blocks; ++x) {
        uint32_t sum = 0;
        for (int i = 0; i < K; ++i)
            sum += sums[x * K + i];
        // With kx = ky = 2 the count is 4 and the reciprocal 4194304; a block summing 46 (mean
        // 11.5) gives (46 × 4194304 + 2^23) >> 24 = 12, rounding half up.
        out[x] = uint8_t((sum * reciprocal + (1u << (kShift - 1))) >> kShift);
    }
}

void averageBlocksAny(const uint16_t* sums, int k, int blocks, uint32_t reciprocal, uint8_t* out)
{
    for (int x = 0; x < blocks; ++x) {
        uint32_t sum = 0;
        for (int i = 0; i < k; ++i)
            sum += sums[x * k + i];
        out[x] = uint8_t((sum * reciprocal + (1u << (kShift - 1))) >> kShift);
    }
}

void shrinkPlane(const Plane& from, uint8_t* to, int toStride, int toWidth, int toHeight, int kx, int ky,
                 std::vector<uint16_t>& sums)
{
    sums.resize(size_t(from.width));
    // Blocks that lie wholly inside the source width: a width of 10 with kx 4 gives toWidth 3 and
    // two whole blocks, the third covering only the last two columns.
    const int wholeBlocks = std::min(toWidth, from.width / kx);
    for (int y = 0; y < toHeight; ++y) {
        const int first = y * ky;
        // The bottom output row may cover fewer than ky rows, so the sample count and its
        // reciprocal are worked out again for each row.
        const int rows = std::min(ky, from.height - first);
        sumRows(from, first, rows, sums.data());
        uint8_t* out = to + ptrdiff_t(y) * toStride;
        const uint32_t count = uint32_t(kx * rows);
        const uint32_t reciprocal = ((1u << kShift) + count / 2) / count;
        // Common factors get a loop with a constant bound; any other factor takes the generic
        // loop, which does the same arithmetic.
        switch (kx) {
        case 2: averageBlocks<2>(sums.data(), wholeBlocks, reciprocal, out); break;
        case 3: averageBlocks<3>(sums.data(), wholeBlocks, reciprocal, out); break;
        case 4: averageBlocks<4>(sums.data(), wholeBlocks, reciprocal, out); break;
        case 6: averageBlocks<6>(sums.data(), wholeBlocks, reciprocal, out); break;
        default: averageBlocksAny(sums.data(), kx, wholeBlocks, reciprocal, out); break;
        }
        // The last, partial block of a side that is not a multiple of kx.
        for (int x = wholeBlocks; x < toWidth; ++x) {
            const int start = x * kx;
            const int cols = std::min(kx, from.width - start);
            uint32_t sum = 0;
            for (int i = 0; i < cols; ++i)
                sum += sums[size_t(start + i)];
            const uint32_t samples = uint32_t(cols * rows);
            // At most one such block a row, so it is divided directly, rounding half up.
            out[x] = uint8_t((sum + samples / 2) / samples);
        }
    }
}

} // namespace

bool MVBoxShrink::takes(int format)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(format));
    if (!desc || desc->nb_components != 3)
        return false;
    // Packed storage rules a format out, as does any of these flags: RGB, palette, hardware,
    // bit-packed, alpha, float, Bayer and big-endian layouts.
    const uint64_t others = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL
        | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BAYER
        | AV_PIX_FMT_FLAG_BE;
    if (!(desc->flags & AV_PIX_FMT_FLAG_PLANAR) || (desc->flags & others))
        return false;
    for (int i = 0; i < 3; ++i) {
        const AVComponentDescriptor& c = desc->comp[i];
        // Each component must sit alone on its own plane as whole bytes, so a semi-planar format
        // such as NV12, whose chroma components share one plane, is refused.
        if (c.plane != i || c.step != 1 || c.depth != 8 || c.shift != 0 || c.offset != 0)
            return false;
    }
    return true;
}

void MVBoxShrink::shrink(const AVFrame* from, AVFrame* to, int kx, int ky)
{
    // desc may be null for an unknown format; it is only read after takes has accepted the format.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(from->format));
    if (!takes(from->format) || to->format != from->format || kx < 1 || ky < 1 || kx > kMaxFactor || ky > kMaxFactor)
        return;
    std::vector<uint16_t> sums;
    for (int plane = 0; plane < 3; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int sx = chroma ? desc->log2_chroma_w : 0;
        const int sy = chroma ? desc->log2_chroma_h : 0;
        // Sides are rounded up by the subsampling shift: negating, shifting and negating again
        // turns the shift's floor into a ceiling, so a 1921-wide picture with log2_chroma_w 1 has
        // 961-wide chroma.
        const Plane source{from->data[plane], from->linesize[plane], -((-from->width) >> sx),
                           -((-from->height) >> sy)};
        const int toWidth = -((-to->width) >> sx);
        const int toHeight = -((-to->height) >> sy);
        shrinkPlane(source, to->data[plane], to->linesize[plane], toWidth, toHeight, kx, ky, sums);
    }
}
