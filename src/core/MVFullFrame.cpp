#include "MVFullFrame.h"

#include "MVFrameReleaser.h"
#include "MVFrameScaler.h"

extern "C" {
#include <libavutil/frame.h>
}

std::shared_ptr<const MVFullFrame> MVFullFrame::wrap(const AVFrame* frame, const MVFrameOrientation& orientation)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return {};
    AVFrame* ref = av_frame_alloc();
    if (!ref)
        return {};
    if (av_frame_ref(ref, frame) < 0) {
        av_frame_free(&ref);
        return {};
    }
    return std::shared_ptr<const MVFullFrame>(new MVFullFrame(ref, orientation));
}

MVFullFrame::MVFullFrame(AVFrame* frame, const MVFrameOrientation& orientation)
    : m_frame(frame)
    , m_orientation(orientation)
{
}

MVFullFrame::~MVFullFrame()
{
    // The last copy often goes on the window's thread (a newer picture
    // replaces it on the display); giving the picture back to its decoder
    // may wait for the decoder, so that happens elsewhere.
    MVFrameReleaser::release(m_frame);
}

QSize MVFullFrame::size() const
{
    const QSize stored(m_frame->width, m_frame->height);
    return m_orientation.swapsSize() ? stored.transposed() : stored;
}

QImage MVFullFrame::image(QSize box) const
{
    // The picture holds on to its buffer's pool, not to the scaler.
    MVFrameScaler scaler;
    return scaler.convert(m_frame, m_orientation, box, MVFrameScaler::Filter::Fine);
}
