#pragma once

#include "MVMediaInfoItem.h"

#include <QString>

struct AVFormatContext;

// Prepares FFmpeg's libraries for probing; call once at start.
void FFMpegInit();

// Probes media files with FFmpeg's libraries.
class MVMediaInfo {
public:
    // Opens the file at item.filePath() and fills in its facts. Returns false
    // and sets *error (when given) to a message naming the cause when the path
    // is not a regular file, cannot be read as media, or holds neither audio
    // nor video, when the stream ffmpeg would convert lacks what a conversion
    // needs (a video stream without a pixel format or a picture size, an audio
    // stream with a negative sample rate or channel count), and when probing
    // takes longer than timeoutMs. The item's facts are left untouched on
    // failure.
    static bool dumpMediaInfo(MVMediaInfoItem& item, QString* error = nullptr, int timeoutMs = kProbeTimeoutMs);

    // The index of the video stream ffmpeg would convert in an opened file
    // whose stream facts were read (cover art is not video), or -1.
    static int convertedVideoStream(const AVFormatContext* ctx);

    // Longest time one probe may take before it gives up, in milliseconds.
    static constexpr int kProbeTimeoutMs = 20000;
};
