/*
 * Moves freeing of decoded frames, raw buffers and other posted work onto one background queue;
 * null frames and buffers are ignored.
 */
#include "MVFrameReleaser.h"

#include "MVBackgroundQueue.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

namespace {

MVBackgroundQueue& queue()
{
    // Made on first use and never deleted, so it outlives static destructors.
    static MVBackgroundQueue* releasing = new MVBackgroundQueue("MVPlayer free");
    return *releasing;
}

} // namespace

void MVFrameReleaser::release(AVFrame* frame)
{
    if (!frame)
        return;
    queue().post([frame]() mutable { av_frame_free(&frame); });
}

void MVFrameReleaser::releaseBuffer(void* buffer)
{
    if (!buffer)
        return;
    queue().post([buffer] { av_free(buffer); });
}

void MVFrameReleaser::post(std::function<void()> work)
{
    queue().post(std::move(work));
}
