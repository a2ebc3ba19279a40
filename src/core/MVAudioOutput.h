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
    // Sample frames played since open: the clock of the sound. It never goes
    // back, and it stands still while paused.
    virtual qint64 playedFrames() const = 0;
    virtual void setPaused(bool paused) = 0;
    // Drops what was written but not played yet (a seek).
    virtual void discard() = 0;
    virtual void close() = 0;
};
