#pragma once

struct AVFrame;

// Shrinks a planar 8-bit picture by whole factors, each output sample the
// mean of the kx by ky block of samples it covers (a box filter: no
// aliasing to speak of, and a fraction of the cost of the scaler's filters,
// which read every source sample several times). Every plane is shrunk by the
// same factors, so subsampled planes stay aligned with the luma; blocks on
// the right and bottom edges of a side that is not a multiple of the factor
// average the samples they have.
class MVBoxShrink {
public:
    // Factors above this are left to the scaler (sums stay in 16 bits).
    static constexpr int kMaxFactor = 16;

    // Whether pictures of this format can be shrunk here: 8-bit samples,
    // each of three components on a plane of its own, no alpha, not RGB.
    static bool takes(int format);

    // The shrunk side: every source sample falls in some output sample.
    static int shrunkSide(int side, int factor) { return (side + factor - 1) / factor; }

    // Fills `to` (allocated, the same format as `from`, sides shrunkSide of
    // its sides) from `from`. Both factors in [1, kMaxFactor]; a format it takes.
    static void shrink(const AVFrame* from, AVFrame* to, int kx, int ky);
};
