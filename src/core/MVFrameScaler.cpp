#include "MVFrameScaler.h"

#include "MVBoxShrink.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

MVFrameScaler::MVFrameScaler(std::shared_ptr<MVFrameBufferPool> pool)
    : m_pool(std::move(pool))
{
}

MVFrameScaler::~MVFrameScaler()
{
    sws_freeContext(m_shrink);
    sws_freeContext(m_toRgb);
    av_frame_free(&m_small);
    av_frame_free(&m_boxed);
}

namespace {

// 8-bit planar YUV without alpha: what decoders give for nearly every video,
// and what the scaler shrinks with its vector code.
bool shrinksInItsOwnFormat(int format)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(format));
    if (!desc || desc->nb_components != 3 || desc->comp[0].depth != 8)
        return false;
    const uint64_t others = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL
        | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BAYER;
    return (desc->flags & AV_PIX_FMT_FLAG_PLANAR) && !(desc->flags & others);
}

void setColours(SwsContext* sws, const AVFrame* frame)
{
    const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    sws_setColorspaceDetails(sws, sws_getCoefficients(frame->colorspace), fullRange,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
}

} // namespace

QSize MVFrameScaler::scaledSize(QSize stored, QSize box, const MVFrameOrientation& orientation)
{
    if (box.width() <= 0 || box.height() <= 0)
        return stored;
    if (orientation.swapsSize())
        box.transpose();
    const QSize out(std::clamp(box.width(), 1, std::max(1, stored.width())),
                    std::clamp(box.height(), 1, std::max(1, stored.height())));
    // Converting at the picture's own size takes the converter's direct
    // path; scaling costs less only when it drops most of the pixels.
    if (qint64(out.width()) * out.height() * kMinReduction > qint64(stored.width()) * stored.height())
        return stored;
    return out;
}

AVFrame* MVFrameScaler::pictureOf(int width, int height, int format)
{
    AVFrame* picture = av_frame_alloc();
    if (!picture)
        return nullptr;
    picture->width = width;
    picture->height = height;
    picture->format = format;
    if (av_frame_get_buffer(picture, 0) < 0)
        av_frame_free(&picture);
    return picture;
}

// The converters for this picture, output size and filter: made again only
// when one of them changes.
bool MVFrameScaler::prepare(const AVFrame* frame, QSize out, int flags)
{
    const Key key{frame->width, frame->height, frame->format, frame->colorspace, frame->color_range,
                  out.width(),  out.height(),  flags};
    if (m_toRgb && key == m_key)
        return true;
    sws_freeContext(m_shrink);
    sws_freeContext(m_toRgb);
    m_shrink = nullptr;
    m_toRgb = nullptr;
    av_frame_free(&m_small);
    av_frame_free(&m_boxed);
    m_boxX = m_boxY = 1;
    m_key = {};
    const auto format = AVPixelFormat(frame->format);
    const bool scaled = out != QSize(frame->width, frame->height);
    if (scaled && shrinksInItsOwnFormat(format)) {
        QSize from(frame->width, frame->height);
        if (flags == SWS_FAST_BILINEAR && MVBoxShrink::takes(format)) {
            m_boxX = std::clamp(frame->width / out.width(), 1, MVBoxShrink::kMaxFactor);
            m_boxY = std::clamp(frame->height / out.height(), 1, MVBoxShrink::kMaxFactor);
            if (m_boxX > 1 || m_boxY > 1) {
                from = QSize(MVBoxShrink::shrunkSide(frame->width, m_boxX),
                             MVBoxShrink::shrunkSide(frame->height, m_boxY));
                m_boxed = pictureOf(from.width(), from.height(), format);
                if (!m_boxed)
                    return false;
            }
        }
        if (from != out) {
            m_small = pictureOf(out.width(), out.height(), format);
            if (!m_small)
                return false;
            // The same format on both sides: no colour conversion, no range change.
            m_shrink = sws_getContext(from.width(), from.height(), format, out.width(), out.height(), format, flags,
                                      nullptr, nullptr, nullptr);
            if (!m_shrink)
                return false;
        }
        m_toRgb = sws_getContext(out.width(), out.height(), format, out.width(), out.height(), AV_PIX_FMT_RGB32,
                                 SWS_BICUBIC, nullptr, nullptr, nullptr);
    } else {
        m_toRgb = sws_getContext(frame->width, frame->height, format, out.width(), out.height(), AV_PIX_FMT_RGB32,
                                 flags, nullptr, nullptr, nullptr);
    }
    if (!m_toRgb)
        return false;
    setColours(m_toRgb, frame);
    m_key = key;
    return true;
}

QImage MVFrameScaler::convert(const AVFrame* frame, const MVFrameOrientation& orientation, QSize box, Filter filter)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return {};
    const QSize out = scaledSize(QSize(frame->width, frame->height), box, orientation);
    const bool scaled = out != QSize(frame->width, frame->height);
    // Unscaled, the converter takes a direct path whatever the filter.
    // Scaled while playing, whole factors are taken by a box mean and what is
    // left (less than halving) by the fast bilinear filter, together a
    // quarter of bicubic's cost (less than converting the picture whole); a
    // picture that stays is made again with bicubic.
    const int flags = filter == Filter::Fine || !scaled ? SWS_BICUBIC : SWS_FAST_BILINEAR;
    if (!prepare(frame, out, flags))
        return {};
    QImage image = m_pool->image(out.width(), out.height());
    if (image.isNull())
        return {};
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    const AVFrame* from = frame;
    if (m_boxed) {
        MVBoxShrink::shrink(from, m_boxed, m_boxX, m_boxY);
        from = m_boxed;
    }
    if (m_shrink) {
        sws_scale(m_shrink, from->data, from->linesize, 0, from->height, m_small->data, m_small->linesize);
        from = m_small;
    }
    sws_scale(m_toRgb, from->data, from->linesize, 0, from->height, dst, dstStride);
    return orientation.apply(image);
}
