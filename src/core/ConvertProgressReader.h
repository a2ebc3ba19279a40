#pragma once

#include <QString>

#include <optional>

// Turns ffmpeg's status output into a progress percentage and a time-left
// estimate. Video outputs count frames ("frame=" at the start of a chunk);
// outputs without video read the media time after "time=".
class ConvertProgressReader {
public:
    struct Reading {
        float progress; // percent, not clamped: it can pass 100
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

    // The last line of a chunk that says something: not a status line, nor
    // one that only says the conversion failed. Empty when there is none.
    static QString lastMessageLine(const QString& chunk);

private:
    bool m_countsFrames;
    double m_fps;
    double m_length;
    double m_dLastTime = 0;
    double m_dLastPrg = 0;
    double m_dLastLeftTime = kFirstLeftTime;
};
