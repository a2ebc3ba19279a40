#pragma once

#include <QtGlobal>

// Where a player's sound goes: interleaved 32-bit float samples. Used from
// the player's audio thread only.
class MVAudioOutput {
public:
    virtual ~MVAudioOutput() = default;

    // Opens for the rate and channel count; false when no device serves.
    virtual bool open(int sampleRate, int channels) = 0;
    // Takes what fits now of `frames` sample frames; answers how many it took.
    virtual qint64 write(const float* samples, qint64 frames) = 0;
    // Sample frames played since open: the clock of the sound.
    virtual qint64 playedFrames() const = 0;
    virtual void setPaused(bool paused) = 0;
    virtual void close() = 0;
};
