#include "MVDecodeThreads.h"

#include "MVPlayerPacketQueue.h"

#include <algorithm>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

#include <cmath>

namespace {

int fewThreadsFor(int width, int height, double frameStep)
{
    if (width <= 0 || height <= 0 || !(frameStep > 0))
        return 0;
    const double needed = std::ceil(double(width) * height / frameStep / MVDecodeThreads::kOnePixelRate);
    return needed <= MVDecodeThreads::kFewMost ? std::max(1, int(needed)) : 0;
}

} // namespace

MVDecodeThreads::MVDecodeThreads(int width, int height, double frameStep)
    : m_few(fewThreadsFor(width, height, frameStep))
{
}

void MVDecodeThreads::noteFewThreads(double busySeconds, double seconds)
{
    if (m_few <= 0 || !(busySeconds >= 0) || !(seconds > 0))
        return;
    m_cpu += busySeconds;
    m_seconds += seconds;
    if (m_seconds < kWindow)
        return;
    if (m_cpu > kOneLoad * m_seconds)
        m_few = 0;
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
