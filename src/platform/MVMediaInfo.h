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
    // stream with a negative sample rate or channel count), when it states
    // facts no real file has (a picture beyond MVMediaLimits, a sample rate
    // above what any codec uses), and when probing
    // takes longer than timeoutMs. The item's facts are left untouched on
    // failure. A length the header states far beyond what the streams' own
    // index (or the streams' lengths) supports is not believed: the packets
    // are read from near the end (see contentEnd) and the lengths, and the
    // bit rates worked out from them, follow what the file holds.
    static bool dumpMediaInfo(MVMediaInfoItem& item, QString* error = nullptr, int timeoutMs = kProbeTimeoutMs);

    // The facts an output check needs (the kind, the streams' codecs and
    // picture size, the lengths) as the file's header states them, without
    // decoding: for a header that states them all (MP4, Matroska...) a
    // fraction of dumpMediaInfo's cost. For any other file, and any header
    // that leaves one out or states a length its index does not bear out,
    // dumpMediaInfo answers. The other facts are left at their defaults.
    static bool dumpStatedMediaInfo(MVMediaInfoItem& item, QString* error = nullptr,
                                    int timeoutMs = kProbeTimeoutMs);

    // Where the file's content really ends: the seconds from its start time
    // to the end of the last packet of the video and audio streams ffmpeg
    // would convert, found by seeking near the end and reading the packets
    // to the end (without decoding). A container can state more than it
    // holds (a file cut short, a header written before the end was known).
    // Returns false and sets *error when the file cannot be read or holds no
    // such packet.
    static bool contentEnd(const QString& path, double* seconds, QString* error = nullptr,
                           int timeoutMs = kProbeTimeoutMs);

    // The time of the picture on show at `seconds` on the item's time line
    // (both counted from its start time): the latest picture of the video
    // stream ffmpeg would convert at or before it, read from the packets'
    // times without decoding. The item is one that was probed: its stream
    // and start time are taken as the probe found them, not searched for
    // again. False when there is no such picture, or the file has no video,
    // no times (a raw stream) or cannot be read in time.
    static bool pictureTimeAt(const MVMediaInfoItem& item, double seconds, double* pictureTime,
                              int timeoutMs = kProbeTimeoutMs);

    // The index of the video stream ffmpeg would convert in an opened file
    // whose stream facts were read (cover art is not video), or -1.
    static int convertedVideoStream(const AVFormatContext* ctx);

    // Longest time one probe may take before it gives up, in milliseconds.
    static constexpr int kProbeTimeoutMs = 20000;
};
