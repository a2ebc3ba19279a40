#pragma once

#include "MVPlayerPacketQueue.h"

#include <cstdint>

struct AVFormatContext;
struct AVPacket;

// What a player's decoder has read ahead of decoding: the packets of the
// video and the sound stream, each in a queue of its own, and how far each
// stream has been read. Packets of the other streams are dropped. Used on
// the decoding thread only.
struct MVPlayerReadAhead {
    // Reads one packet (through scratch) into the queue of its stream; at
    // the end of the file, or on an error, `ended` is set.
    void readOne(AVFormatContext* format, int videoIndex, int audioIndex, AVPacket* scratch);
    // After a seek to `at`: the queues are emptied and reading starts anew
    // from there.
    void restartAt(double at);

    MVPlayerPacketQueue video; // read, not decoded yet
    MVPlayerPacketQueue audio;
    bool ended = false;   // the last packet was read
    double videoEnd = 0;  // end of the latest video packet read (or where reading began)
    double audioEnd = 0;  // the same for the sound
    int64_t lastVideoDts = INT64_MIN; // of the latest video packet read since the last seek
};
