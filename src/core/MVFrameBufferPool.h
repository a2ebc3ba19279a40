#pragma once

#include <QImage>

#include <memory>
#include <mutex>
#include <vector>

// Picture buffers used again: a fresh large buffer for every frame costs a
// page fault for every page of it, more than converting the frame itself.
// A picture made here hands its buffer back when its last copy goes, from
// whatever thread that is; the pool lives as long as any of its pictures.
// Buffers it does not keep are freed on MVFrameReleaser's thread.
class MVFrameBufferPool : public std::enable_shared_from_this<MVFrameBufferPool> {
public:
    static std::shared_ptr<MVFrameBufferPool> create() { return std::shared_ptr<MVFrameBufferPool>(new MVFrameBufferPool); }
    ~MVFrameBufferPool();

    // A 32-bit RGB picture (QImage::Format_RGB32: what painting takes
    // without a conversion) whose rows have room to spare past their end (the
    // converters' vector code writes whole blocks); null when out of memory.
    QImage image(int width, int height);

    // Buffers kept for later pictures: as many as a player's picture queue
    // holds (see MVPlayerSession), and a few.
    static constexpr size_t kKept = 16;

private:
    MVFrameBufferPool() = default;
    struct Lease;
    static void giveBack(void* lease);

    std::mutex m_lock;
    size_t m_size = 0; // bytes of each kept buffer
    std::vector<void*> m_free;
};
