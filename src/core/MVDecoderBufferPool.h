#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

struct AVBufferPool;
struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;

// Picture buffers for a player's video decoder, laid out as libavcodec's own
// pool lays them out, but neither cleared when made (the decoder writes every
// sample it shows) nor given up when the decoder is opened afresh (on a seek,
// or on moving to another number of threads): only a change of picture
// format or size makes new ones.
//
// Buffers go back to their pool from any thread, and a buffer still held
// (by a picture waiting to be shown) keeps its pool alive after this object
// and the decoder are gone. Formats with a palette or decoded elsewhere
// (hardware) and codecs that take no buffers from outside get libavcodec's
// own buffers.
class MVDecoderBufferPool {
public:
    MVDecoderBufferPool() = default;
    ~MVDecoderBufferPool();
    MVDecoderBufferPool(const MVDecoderBufferPool&) = delete;
    MVDecoderBufferPool& operator=(const MVDecoderBufferPool&) = delete;

    // Before avcodec_open2: the decoder takes its pictures from here, from
    // any of its threads. This object must outlive the decoder.
    void serve(AVCodecContext* decoder);

    // Buffers made so far (for tests: reuse means no new ones).
    int buffersMade() const;

private:
    static int getBuffer(AVCodecContext* decoder, AVFrame* frame, int flags);
    bool reshape(AVCodecContext* decoder, const AVFrame* frame);
    void dropPools();
    static AVBufferRef* allocate(void* self, size_t size);

    mutable std::mutex m_lock;
    int m_format = -1;
    int m_width = 0;
    int m_height = 0;
    int m_linesize[4] = {};
    AVBufferPool* m_pools[4] = {};
    std::atomic<int> m_made{0};
};
