#pragma once

#include <functional>
#include <memory>

struct AVFrame;

// Frees decoded pictures and large picture buffers on a thread of its own
// (an MVBackgroundQueue). Giving a picture back to its decoder can wait for
// the decoder: the decoder's buffer pool stays locked while the decoder
// makes a new buffer, which for a large picture on a busy machine has taken
// hundreds of milliseconds, and the last picture of a closed decoder frees
// the whole pool. Freeing a large buffer costs page work of its own. None of
// that belongs on the window's thread, so whoever lets a picture go hands it
// over here and goes on.
class MVFrameReleaser {
public:
    // Takes the picture (and its references to the decoder's buffers) and
    // frees it soon; returns at once. Null is ignored.
    static void release(AVFrame* frame);
    // The same for a buffer from av_malloc.
    static void releaseBuffer(void* buffer);
    // Lets go of what is moved in (pictures, queues of them, a whole
    // playback's shared state) on the releasing thread. Pictures and their
    // bookkeeping are allocated on the decoding thread, and freeing them
    // takes the lock of that thread's memory arena, which the decoding
    // thread keeps busy: on a busy machine the window's thread has waited
    // tens of milliseconds for it.
    template <class T>
    static void dispose(T&& payload)
    {
        post([held = std::make_shared<std::decay_t<T>>(std::forward<T>(payload))] {});
    }

private:
    static void post(std::function<void()> work);
};
