/*
 * Wraps one libswresample context that turns decoded frames into interleaved float samples at a
 * fixed output rate and channel count. setOutputFor fixes that output first. prepare then builds
 * the context for each frame's format, rate and layout, and rebuilds it only when one of them
 * differs from the last. convert runs the prepared frame through it. reset drops the context, so
 * the next prepare builds it again.
 */
#include "MVSoundConverter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

MVSoundConverter::~MVSoundConverter()
{
    swr_free(&m_swr);
    av_channel_layout_uninit(&m_swrLayout);
}

void MVSoundConverter::setOutputFor(const AVCodecContext* decoder)
{
    m_outRate = decoder->sample_rate > 0 ? decoder->sample_rate : 48000;
    m_outChannels = std::clamp(decoder->ch_layout.nb_channels, 1, 2);
}

void MVSoundConverter::reset()
{
    swr_free(&m_swr);
}

bool MVSoundConverter::prepare(const AVFrame* frame)
{
    AVChannelLayout in{};
    // A layout of unspecified order or with no channels becomes the default layout for that count,
    // mono when the count is 0 or less.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&in, std::max(1, frame->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&in, &frame->ch_layout);
    const bool sameInput = m_swr && m_swrFormat == frame->format && m_swrRate == frame->sample_rate
        && av_channel_layout_compare(&m_swrLayout, &in) == 0;
    if (!sameInput) {
        swr_free(&m_swr);
        AVChannelLayout out{};
        av_channel_layout_default(&out, m_outChannels);
        if (swr_alloc_set_opts2(&m_swr, &out, AV_SAMPLE_FMT_FLT, m_outRate, &in, AVSampleFormat(frame->format),
                                frame->sample_rate, 0, nullptr)
                < 0
            || swr_init(m_swr) < 0)
            swr_free(&m_swr);
        av_channel_layout_uninit(&out);
        // Recorded even when building failed; since sameInput also needs m_swr, the next frame
        // then tries again.
        av_channel_layout_uninit(&m_swrLayout);
        av_channel_layout_copy(&m_swrLayout, &in);
        m_swrFormat = frame->format;
        m_swrRate = frame->sample_rate;
    }
    av_channel_layout_uninit(&in);
    return m_swr && frame->sample_rate > 0;
}

int MVSoundConverter::convert(const AVFrame* frame, std::vector<float>& samples)
{
    // The most frames this input can give, counting what the converter still holds; the buffer is
    // sized to it and then shrunk to what came out.
    const int room = swr_get_out_samples(m_swr, frame->nb_samples);
    if (room <= 0)
        return 0;
    samples.resize(size_t(room) * size_t(m_outChannels));
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data())};
    const int got = swr_convert(m_swr, out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (got <= 0)
        return 0;
    samples.resize(size_t(got) * size_t(m_outChannels));
    return got;
}
