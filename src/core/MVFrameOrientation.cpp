#include "MVFrameOrientation.h"

#include <QTransform>

extern "C" {
#include <libavformat/avformat.h>
}

#include <array>
#include <cstdlib>

namespace {

// The linear part of a display matrix reduced to signs, as (a b; c d) with a
// point (x, y) going to (a x + c y, b x + d y), y pointing down.
using Signs = std::array<int, 4>;

int sign(int32_t v)
{
    return (v > 0) - (v < 0);
}

Signs multiply(const Signs& l, const Signs& r)
{
    return {l[0] * r[0] + l[1] * r[2], l[0] * r[1] + l[1] * r[3], l[2] * r[0] + l[3] * r[2],
            l[2] * r[1] + l[3] * r[3]};
}

Signs candidate(bool mirror, int quarterTurns)
{
    Signs m = mirror ? Signs{-1, 0, 0, 1} : Signs{1, 0, 0, 1};
    const Signs quarter{0, 1, -1, 0}; // (1,0) to (0,1): clockwise on screen
    for (int i = 0; i < quarterTurns; ++i)
        m = multiply(m, quarter);
    return m;
}

} // namespace

MVFrameOrientation MVFrameOrientation::fromDisplayMatrix(const int32_t* matrix)
{
    if (!matrix)
        return {};
    const int32_t a = matrix[0], b = matrix[1], c = matrix[3], d = matrix[4];
    // Keep the stronger diagonal: a right-angle matrix has zeros on the other.
    const bool straight = std::llabs(a) + std::llabs(d) >= std::llabs(b) + std::llabs(c);
    const Signs signs = straight ? Signs{sign(a), 0, 0, sign(d)} : Signs{0, sign(b), sign(c), 0};
    for (const bool mirror : {false, true})
        for (int quarter = 0; quarter < 4; ++quarter)
            if (candidate(mirror, quarter) == signs)
                return {quarter * 90, mirror};
    return {};
}

QImage MVFrameOrientation::apply(const QImage& image) const
{
    if (isUpright())
        return image;
    QImage out = image;
    if (turn == 180) // a half turn is both mirrors: one flip when combined with ours
        return out.mirrored(!mirror, true);
    if (mirror)
        out = out.mirrored(true, false);
    if (turn != 0)
        out = out.transformed(QTransform().rotate(turn));
    return out;
}

MVFrameOrientation MVFrameOrientation::ofStream(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* matrix = stream ? av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size) : nullptr;
    if (!matrix || size < 9 * sizeof(int32_t))
        return {};
    return fromDisplayMatrix(reinterpret_cast<const int32_t*>(matrix));
}
