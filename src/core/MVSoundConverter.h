#pragma once

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <vector>

struct AVCodecContext;
struct AVFrame;
struct SwrContext;

// Turns the player's decoded sound into what the audio output takes:
// interleaved floats at the source's rate, in one or two channels. The
// converter is made for the frames' format, rate and layout, and made anew
// when those change. Used on the decoding thread only.
class MVSoundConverter {
public:
    MVSoundConverter() = default;
    ~MVSoundConverter();
    MVSoundConverter(const MVSoundConverter&) = delete;
    MVSoundConverter& operator=(const MVSoundConverter&) = delete;

    // The output for the sound decoder: its rate (48000 when it states
    // none) and its channels, at most two.
    void setOutputFor(const AVCodecContext* decoder);
    int outRate() const { return m_outRate; }
    int outChannels() const { return m_outChannels; }

    // Drops the converter (after a seek); the next frame makes it anew.
    void reset();
    // Gets ready for the frame; false when it cannot be converted.
    bool prepare(const AVFrame* frame);
    // Converts a prepared frame into `samples` (interleaved); the sample
    // frames that came out, 0 when none did.
    int convert(const AVFrame* frame, std::vector<float>& samples);

private:
    SwrContext* m_swr = nullptr;
    int m_outRate = 0;
    int m_outChannels = 0;
    // What the converter was made for.
    int m_swrFormat = -1;
    int m_swrRate = 0;
    AVChannelLayout m_swrLayout{};
};
