#pragma once

#include "MVDecodeThreads.h"
#include "MVDecoderBufferPool.h"
#include "MVFrameOrientation.h"

#include <QByteArray>
#include <QString>

#include <atomic>

struct AVCodecContext;
struct AVFormatContext;

// The file a player plays, opened on its decoding thread: the demuxer, the
// video stream the probe reports and the best sound stream with their
// decoders, and the facts the decoding needs. Refuses what is no regular
// file, pictures larger than any video and sound at a rate no codec uses.
// Frees everything it opened when it goes.
struct MVPlayerInput {
    MVPlayerInput() = default;
    ~MVPlayerInput();
    MVPlayerInput(const MVPlayerInput&) = delete;
    MVPlayerInput& operator=(const MVPlayerInput&) = delete;

    // A set abort flag ends a slow open or read. False with the reason when
    // nothing can be played.
    bool open(const QByteArray& path, std::atomic<bool>* abort, QString* error);

    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr; // none without a decodable video stream
    int videoThreads = 0;            // what `video` was opened with
    MVDecodeThreads threadRule{0, 0, 0}; // the video stream's, once open
    AVCodecContext* audio = nullptr; // none without decodable sound
    int videoIndex = -1;
    int audioIndex = -1;
    double frameStep = 0.04; // seconds from one picture to the next
    MVFrameOrientation orientation;
    double startTime = 0; // the container's start time, in seconds
    double videoStart = 0; // the video stream's first shown picture, in seconds (else startTime)

    // Opens the video decoder afresh on this many threads, in place of the
    // one there; should that fail, the one there stays, flushed. Whatever
    // the old one still held is lost: drain it first.
    bool reopenVideo(int threads);

    // The video decoder's picture buffers, kept across reopenings.
    MVDecoderBufferPool pictures;

private:
    bool openDecoder(int index, AVCodecContext** decoder, int threads);
};
