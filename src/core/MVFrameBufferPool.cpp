#include "MVFrameBufferPool.h"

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
    for (void* buffer : m_free)
        av_free(buffer);
}

QImage MVFrameBufferPool::image(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const qsizetype stride = ((qsizetype(width) * 4 + 63) & ~qsizetype(63)) + 64;
    const size_t size = size_t(stride) * size_t(height) + 64;
    void* buffer = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (size != m_size) {
            for (void* old : m_free)
                av_free(old);
            m_free.clear();
            m_size = size;
        }
        if (!m_free.empty()) {
            buffer = m_free.back();
            m_free.pop_back();
        }
    }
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
    av_free(lease->buffer);
}
