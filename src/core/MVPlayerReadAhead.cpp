/*
 * Reads packets one at a time into per-stream queues, stamping each with its time in seconds and
 * tracking how far each stream has been read; restartAt resets all of this after a seek.
 */
#include "MVPlayerReadAhead.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>

namespace {

double seconds(int64_t value, AVRational base)
{
    return double(value) * av_q2d(base);
}

} // namespace

void MVPlayerReadAhead::readOne(AVFormatContext* format, int videoIndex, int audioIndex, AVPacket* packet)
{
    const int rc = av_read_frame(format, packet);
    // EAGAIN means no packet is ready yet: nothing is queued and the read has not ended.
    if (rc == AVERROR(EAGAIN))
        return;
    if (rc < 0) {
        ended = true;
        return;
    }
    const int index = packet->stream_index;
    if (index != videoIndex && index != audioIndex) {
        av_packet_unref(packet);
        return;
    }
    const AVRational base = format->streams[index]->time_base;
    const int64_t dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    const double at = dts != AV_NOPTS_VALUE ? seconds(dts, base) : std::nan("");
    if (packet->pts != AV_NOPTS_VALUE) {
        // A negative duration counts as 0. For example, pts 900 with duration 1 in base 1/30 gives
        // an end of 30.033 s.
        const double end = seconds(packet->pts + std::max<int64_t>(0, packet->duration), base);
        (index == videoIndex ? videoEnd : audioEnd) = end;
    }
    if (index == videoIndex) {
        if (dts != AV_NOPTS_VALUE)
            lastVideoDts = std::max(lastVideoDts, dts);
        video.push(packet, at);
    } else {
        audio.push(packet, at);
    }
    // If push could not allocate, the packet still holds its data, and this unref frees it.
    av_packet_unref(packet);
}

void MVPlayerReadAhead::restartAt(double at)
{
    videoEnd = at;
    audioEnd = at;
    video.clear();
    audio.clear();
    ended = false;
    // INT64_MIN lets the first dts read after a seek win the max.
    lastVideoDts = INT64_MIN;
}
