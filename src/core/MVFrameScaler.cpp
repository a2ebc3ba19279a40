#include "MVFrameScaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

MVFrameScaler::MVFrameScaler(std::shared_ptr<MVFrameBufferPool> pool)
    : m_pool(std::move(pool))
{
}

MVFrameScaler::~MVFrameScaler()
{
    sws_freeContext(m_sws);
}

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

QImage MVFrameScaler::convert(const AVFrame* frame, const MVFrameOrientation& orientation, QSize box, Filter filter)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return {};
    const QSize out = scaledSize(QSize(frame->width, frame->height), box, orientation);
    const bool scaled = out != QSize(frame->width, frame->height);
    // Unscaled, the converter takes a direct path whatever the filter.
    // Scaled while playing, the fast bilinear filter costs a quarter of
    // bicubic (less than converting the picture whole), and a picture that
    // stays is made again with bicubic.
    const int flags = filter == Filter::Fine || !scaled ? SWS_BICUBIC : SWS_FAST_BILINEAR;
    const Key key{frame->width, frame->height, frame->format, frame->colorspace, frame->color_range,
                  out.width(),  out.height(),  flags};
    if (!m_sws || !(key == m_key)) {
        sws_freeContext(m_sws);
        m_sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), out.width(), out.height(),
                               AV_PIX_FMT_RGB32, flags, nullptr, nullptr, nullptr);
        m_key = {};
        if (!m_sws)
            return {};
        const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        sws_setColorspaceDetails(m_sws, sws_getCoefficients(frame->colorspace), fullRange,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        m_key = key;
    }
    QImage image = m_pool->image(out.width(), out.height());
    if (image.isNull())
        return {};
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return orientation.apply(image);
}
