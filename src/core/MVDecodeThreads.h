#pragma once

#include <cstddef>

struct AVPacket;
class MVPlayerPacketQueue;

// How many threads a player's video decoder runs on. Reaching a sought
// picture decodes many pictures nobody sees, and all the machine's threads
// make that quick. Playing on, one picture at a time at the stream's own
// pace, few threads cost far less CPU (frame threads copy the decoder's
// state for every picture and wait on each other: at 4K, all of a machine's
// threads cost a third more than one, two threads a tenth), as long as they
// keep up: so a stream plays on as few threads as its pixel rate asks for
// (one for 1080p60, two for 4K30) until its decoding, measured as it goes,
// takes too large a share of the playing time.
class MVDecodeThreads {
public:
    // For libavcodec: as many threads as the machine has.
    static constexpr int kMany = 0;
    // Pixels per second each of the few threads is given: 1080p at 60
    // pictures a second.
    static constexpr double kOnePixelRate = 1920.0 * 1088.0 * 60.0;
    // Streams that would need more than this many get kMany from the start.
    static constexpr int kFewMost = 4;
    // The few threads are given up once decoding takes more than this share
    // of the time it decoded, measured over kWindow seconds of pictures.
    static constexpr double kOneLoad = 0.5;
    static constexpr double kWindow = 2.0;
    // Packets after a key packet looked at to tell a clean start: more than
    // any common run of pictures shown before the one they refer to.
    static constexpr size_t kLookAhead = 8;

    MVDecodeThreads(int width, int height, double frameStep);

    // The threads for playing on: the few the stream's rate asks for, or
    // kMany for a heavier stream or once the few fell behind.
    int forPlayback() const { return m_few > 0 ? m_few : kMany; }
    // The time spent decoding (and converting) pictures that cover `seconds`
    // of playback on the few threads: on one, that thread's CPU time; on
    // more, the time the feeding thread waited for them.
    void noteFewThreads(double busySeconds, double seconds);

    // Whether a decoder opened afresh at this packet gives every picture a
    // running one would: it is a key packet, and none of the kLookAhead
    // packets read after it shows before it. Near the end of a stream (fewer
    // packets left) there is nothing to gain, and a decoder started at a key
    // picture that is not a fresh start may then hold its last picture back.
    static bool cleanStart(const AVPacket& packet, const MVPlayerPacketQueue& following);

private:
    int m_few; // 0: kMany

    double m_cpu = 0;
    double m_seconds = 0;
};
