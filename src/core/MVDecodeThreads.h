#pragma once

#include <cstddef>

struct AVPacket;
class MVPlayerPacketQueue;

// How many threads a player's video decoder runs on. Reaching a sought
// picture decodes many pictures nobody sees, and all the machine's threads
// make that quick. Playing on, one picture at a time at the stream's own
// pace, one thread costs far less CPU (frame threads copy the decoder's state
// for every picture and wait on each other), as long as it keeps up: so a
// light stream plays on one thread until its decoding, measured as it goes,
// takes too large a share of the playing time.
class MVDecodeThreads {
public:
    // For libavcodec: as many threads as the machine has.
    static constexpr int kMany = 0;
    // Pixels per second one thread is given: 1080p at 60 pictures a second.
    static constexpr double kOnePixelRate = 1920.0 * 1088.0 * 60.0;
    // One thread is given up once its decoding takes more than this share of
    // the time it decoded, measured over kWindow seconds of pictures.
    static constexpr double kOneLoad = 0.5;
    static constexpr double kWindow = 2.0;
    // Packets after a key packet looked at to tell a clean start: more than
    // any common run of pictures shown before the one they refer to.
    static constexpr size_t kLookAhead = 8;

    MVDecodeThreads(int width, int height, double frameStep);

    // The threads for playing on: 1, or kMany for a heavy stream or once one
    // thread fell behind.
    int forPlayback() const { return m_one ? 1 : kMany; }
    // The CPU time one thread spent decoding (and converting) pictures that
    // cover `seconds` of playback.
    void noteOneThread(double cpuSeconds, double seconds);

    // Whether a decoder opened afresh at this packet gives every picture a
    // running one would: it is a key packet, and none of the kLookAhead
    // packets read after it shows before it. Near the end of a stream (fewer
    // packets left) there is nothing to gain, and a decoder started at a key
    // picture that is not a fresh start may then hold its last picture back.
    static bool cleanStart(const AVPacket& packet, const MVPlayerPacketQueue& following);

private:
    bool m_one;
    double m_cpu = 0;
    double m_seconds = 0;
};
