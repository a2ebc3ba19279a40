#pragma once

#include "MVFrameBufferPool.h"
#include "MVFrameOrientation.h"

#include <QImage>
#include <QSize>

#include <memory>

struct AVFrame;
struct SwsContext;

// Turns decoded pictures into upright 32-bit RGB (QImage::Format_RGB32, which
// is painted without a conversion), scaled down to the size they are drawn
// at: converting a 1920 by 1080 picture that is shown at 640 by 360 costs
// several times what converting the shown size does. Buffers come from a
// pool, so a new picture costs no fresh pages. One thread at a time.
class MVFrameScaler {
public:
    // Fast: for pictures that follow each other during playback. Fine: for
    // a picture that stays (paused, a snapshot).
    enum class Filter { Fast, Fine };

    explicit MVFrameScaler(std::shared_ptr<MVFrameBufferPool> pool = MVFrameBufferPool::create());
    ~MVFrameScaler();
    MVFrameScaler(const MVFrameScaler&) = delete;
    MVFrameScaler& operator=(const MVFrameScaler&) = delete;

    // The picture upright, each side at most the box's (upright pixels) and
    // never more than its own; an empty box keeps its own size. Null when
    // the picture cannot be converted or memory runs out.
    QImage convert(const AVFrame* frame, const MVFrameOrientation& orientation, QSize box, Filter filter);

    // The size the stored picture is converted to, before it is turned: its
    // own, unless fitting the box leaves at most 1/kMinReduction of its
    // pixels (a smaller cut costs more than the direct unscaled conversion).
    static QSize scaledSize(QSize stored, QSize box, const MVFrameOrientation& orientation);
    static constexpr int kMinReduction = 4;

private:
    struct Key {
        int width = 0, height = 0, format = -1, colorspace = -1, range = -1;
        int outWidth = 0, outHeight = 0, flags = 0;
        bool operator==(const Key&) const = default;
    };
    bool prepare(const AVFrame* frame, QSize out, int flags);
    static AVFrame* pictureOf(int width, int height, int format);

    std::shared_ptr<MVFrameBufferPool> m_pool;
    // Scaled, a planar YUV picture is shrunk in its own format first and
    // the small picture then turned into RGB on the direct path: a fifth
    // (pictures fresh from the decoder) to a half less than doing both in one
    // pass. Fast, the shrinking starts with whole factors by MVBoxShrink
    // into m_boxed (a clean mean at about half the cost of the scaler's
    // short filter, which aliases), and the scaler does what is left, less
    // than halving. m_shrink is null where nothing is left for it or where
    // the picture goes to RGB in one pass; m_boxed is null without whole
    // factors.
    SwsContext* m_shrink = nullptr;
    SwsContext* m_toRgb = nullptr;
    AVFrame* m_boxed = nullptr;
    AVFrame* m_small = nullptr;
    int m_boxX = 1;
    int m_boxY = 1;
    Key m_key;
};
