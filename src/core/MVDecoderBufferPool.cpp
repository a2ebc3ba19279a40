#include "MVDecoderBufferPool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdlib>

namespace {

void freeBuffer(void* /*opaque*/, uint8_t* data)
{
    std::free(data);
}

// Formats laid out by their planes alone: no palette, no hardware surface.
bool servesFormat(int format)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(format));
    return desc && !(desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM));
}

} // namespace

MVDecoderBufferPool::~MVDecoderBufferPool()
{
    dropPools();
}

void MVDecoderBufferPool::serve(AVCodecContext* decoder)
{
    if (!decoder || !decoder->codec || decoder->codec_type != AVMEDIA_TYPE_VIDEO
        || !(decoder->codec->capabilities & AV_CODEC_CAP_DR1))
        return;
    decoder->opaque = this;
    decoder->get_buffer2 = getBuffer;
#if LIBAVCODEC_VERSION_MAJOR < 60
    // Without it, libavcodec 59 hands every frame thread's request to the
    // thread that feeds the decoder and waits for it there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    decoder->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
}

int MVDecoderBufferPool::buffersMade() const
{
    return m_made.load();
}

void MVDecoderBufferPool::dropPools()
{
    // A pool lives on until its last buffer comes back.
    for (AVBufferPool*& pool : m_pools)
        av_buffer_pool_uninit(&pool);
    m_format = -1;
    m_width = m_height = 0;
}

AVBufferRef* MVDecoderBufferPool::allocate(void* self, size_t size)
{
    void* data = nullptr;
    if (posix_memalign(&data, 64, size) != 0)
        return nullptr;
    AVBufferRef* buffer = av_buffer_create(static_cast<uint8_t*>(data), size, freeBuffer, nullptr, 0);
    if (!buffer) {
        std::free(data);
        return nullptr;
    }
    ++static_cast<MVDecoderBufferPool*>(self)->m_made;
    return buffer;
}

// Planes sized and strided as libavcodec's own pool does: the picture's
// sides aligned as the codec needs, every row stride a multiple of the
// codec's alignment.
bool MVDecoderBufferPool::reshape(AVCodecContext* decoder, const AVFrame* frame)
{
    dropPools();
    const auto format = AVPixelFormat(frame->format);
    int width = frame->width;
    int height = frame->height;
    int align[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(decoder, &width, &height, align);
    int linesize[4] = {};
    for (bool aligned = false; !aligned;) {
        if (av_image_fill_linesizes(linesize, format, width) < 0)
            return false;
        aligned = true;
        for (int i = 0; i < 4; ++i)
            aligned = aligned && (align[i] <= 0 || linesize[i] % align[i] == 0);
        width += width & ~(width - 1);
    }
    const ptrdiff_t strides[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
    size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, format, height, strides) < 0)
        return false;
    for (int i = 0; i < 4; ++i) {
        m_linesize[i] = linesize[i];
        if (sizes[i] == 0)
            continue;
        // Room past the plane's end for vector code, as libavcodec leaves it.
        const size_t padding = 16 + size_t(std::max(64, align[0])) - 1;
        m_pools[i] = av_buffer_pool_init2(sizes[i] + padding, this, allocate, nullptr);
        if (!m_pools[i]) {
            dropPools();
            return false;
        }
    }
    m_format = frame->format;
    m_width = frame->width;
    m_height = frame->height;
    return true;
}

int MVDecoderBufferPool::getBuffer(AVCodecContext* decoder, AVFrame* frame, int flags)
{
    auto* self = static_cast<MVDecoderBufferPool*>(decoder->opaque);
    if (!self || !servesFormat(frame->format) || frame->width <= 0 || frame->height <= 0)
        return avcodec_default_get_buffer2(decoder, frame, flags);
    // Frame threads ask at the same time; a buffer is taken under the lock,
    // so no pool is let go while another thread takes from it.
    std::lock_guard<std::mutex> lock(self->m_lock);
    if ((frame->format != self->m_format || frame->width != self->m_width || frame->height != self->m_height)
        && !self->reshape(decoder, frame))
        return AVERROR(ENOMEM);
    int i = 0;
    for (; i < 4 && self->m_pools[i]; ++i) {
        frame->buf[i] = av_buffer_pool_get(self->m_pools[i]);
        if (!frame->buf[i]) {
            for (int j = 0; j < i; ++j)
                av_buffer_unref(&frame->buf[j]);
            return AVERROR(ENOMEM);
        }
        frame->data[i] = frame->buf[i]->data;
        frame->linesize[i] = self->m_linesize[i];
    }
    for (; i < AV_NUM_DATA_POINTERS; ++i) {
        frame->data[i] = nullptr;
        frame->linesize[i] = 0;
    }
    frame->extended_data = frame->data;
    return 0;
}
