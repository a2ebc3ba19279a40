#pragma once

#include <QString>

#include <optional>

// Turns ffmpeg's status output into a progress percentage and a time-left
// estimate. Video outputs count frames ("frame=" at the start of a chunk,
// after the level tag "[info] " when ffmpeg tags its messages); outputs
// without video read the media time after "time=". The percentage stays
// within 0 and 100 and never goes back: a count past the expected end (a
// length stated wrongly, pictures repeated to keep the frame rate) shows 100.
class ConvertProgressReader {
public:
    struct Reading {
        float progress; // percent, 0 to 100, never less than the reading before
        double left;    // seconds
    };

    // fps: the output frame rate; length: the seconds that will be written.
    ConvertProgressReader(bool countsFrames, double fps, double length);

    // One chunk of output at a moment of a monotonic clock (seconds). No
    // reading when the chunk says nothing usable.
    std::optional<Reading> read(const QString& chunk, double now);

    static constexpr double kFirstLeftTime = 1000.0;
    static constexpr double kMaxLeftTime = 100000.0;

    // The count after "frame=" at the very start of a chunk, as
    // sscanf("frame=%d") reads it; 0 when there is none.
    static long long leadingFrameCount(const QString& chunk);

private:
    bool m_countsFrames;
    double m_fps;
    double m_length;
    double m_dLastTime = 0;
    double m_dLastPrg = 0;
    double m_shown = 0; // the highest percentage read so far
    double m_dLastLeftTime = kFirstLeftTime;
};
