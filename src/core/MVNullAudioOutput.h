#pragma once

#include "MVAudioOutput.h"

#include <chrono>

// A sound output without a device: it takes samples into a short buffer and
// consumes them at the real rate on a monotonic clock, so that the player's
// clock, its end and its tests behave as with a sound card.
class MVNullAudioOutput : public MVAudioOutput {
public:
    bool open(int sampleRate, int channels) override;
    qint64 write(const float* samples, qint64 frames) override;
    qint64 playedFrames() const override;
    void setPaused(bool paused) override;
    void discard() override;
    void close() override;

    int sampleRate() const { return m_rate; }
    // Sample frames of time it had nothing to play while not paused, as a
    // device that ran dry: gaps in the sound.
    qint64 missedFrames() const
    {
        advance();
        return m_missed;
    }
    int channels() const { return m_channels; }

    // How much it buffers, like a sound card's queue.
    static constexpr double kBufferSeconds = 0.1;

private:
    using Clock = std::chrono::steady_clock;
    // Consumes what the time since the last call played.
    void advance() const;

    int m_rate = 0;
    int m_channels = 0;
    qint64 m_capacity = 0;
    bool m_paused = false;
    mutable qint64 m_buffered = 0;
    mutable qint64 m_played = 0;
    mutable qint64 m_missed = 0;
    mutable double m_credit = 0; // a part of a sample frame due but not played yet
    mutable Clock::time_point m_last;
};
