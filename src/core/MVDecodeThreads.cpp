/*
 * Plays a light stream on one decoder thread and gives that up for good once measured decoding
 * load passes half the playing time, and tells whether a key packet is a clean restart point.
 */
#include "MVDecodeThreads.h"

#include "MVPlayerPacketQueue.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

// Example: 1920x1080 at frameStep 1/60 is 124,416,000 pixels a second, under kOnePixelRate's
// 125,337,600, so playback starts on one thread.
MVDecodeThreads::MVDecodeThreads(int width, int height, double frameStep)
    : m_one(width > 0 && height > 0 && frameStep > 0 && double(width) * height / frameStep <= kOnePixelRate)
{
}

void MVDecodeThreads::noteOneThread(double cpuSeconds, double seconds)
{
    if (!m_one || !(cpuSeconds >= 0) || !(seconds > 0))
        return;
    m_cpu += cpuSeconds;
    m_seconds += seconds;
    if (m_seconds < kWindow)
        return;
    // Example: 1.2 CPU seconds over 2.0 seconds exceeds 0.5 × 2.0, so one thread is given up.
    if (m_cpu > kOneLoad * m_seconds)
        m_one = false;
    m_cpu = 0;
    m_seconds = 0;
}

bool MVDecodeThreads::cleanStart(const AVPacket& packet, const MVPlayerPacketQueue& following)
{
    if (!(packet.flags & AV_PKT_FLAG_KEY) || packet.pts == AV_NOPTS_VALUE || following.size() < kLookAhead)
        return false;
    for (size_t i = 0; i < kLookAhead; ++i) {
        const AVPacket* next = following.at(i);
        if (next->pts == AV_NOPTS_VALUE || next->pts < packet.pts)
            return false;
    }
    return true;
}
