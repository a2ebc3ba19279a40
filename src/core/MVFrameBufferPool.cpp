#include "MVFrameBufferPool.h"

#include "MVFrameReleaser.h"

extern "C" {
#include <libavutil/mem.h>
}

struct MVFrameBufferPool::Lease {
    std::shared_ptr<MVFrameBufferPool> pool;
    void* buffer;
    size_t size;
};

MVFrameBufferPool::~MVFrameBufferPool()
{
    // The last picture of a pool is often let go on the window's thread.
    for (void* buffer : m_free)
        MVFrameReleaser::releaseBuffer(buffer);
}

QImage MVFrameBufferPool::image(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const qsizetype stride = ((qsizetype(width) * 4 + 63) & ~qsizetype(63)) + 64;
    const size_t size = size_t(stride) * size_t(height) + 64;
    void* buffer = nullptr;
    std::vector<void*> stale;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (size != m_size) {
            stale.swap(m_free);
            m_size = size;
        }
        if (!m_free.empty()) {
            buffer = m_free.back();
            m_free.pop_back();
        }
    }
    // Buffers of the old size go outside the lock: a picture given back
    // meanwhile, on the window's thread, never waits for them.
    for (void* old : stale)
        MVFrameReleaser::releaseBuffer(old);
    if (!buffer)
        buffer = av_malloc(size);
    if (!buffer)
        return {};
    auto* lease = new Lease{shared_from_this(), buffer, size};
    return QImage(static_cast<uchar*>(buffer), width, height, stride, QImage::Format_RGB32, giveBack, lease);
}

void MVFrameBufferPool::giveBack(void* info)
{
    std::unique_ptr<Lease> lease(static_cast<Lease*>(info));
    MVFrameBufferPool& pool = *lease->pool;
    {
        std::lock_guard<std::mutex> lock(pool.m_lock);
        if (lease->size == pool.m_size && pool.m_free.size() < kKept) {
            pool.m_free.push_back(lease->buffer);
            return;
        }
    }
    // Often on the window's thread, where freeing a large buffer would stall.
    MVFrameReleaser::releaseBuffer(lease->buffer);
}
