#pragma once

struct AVFrame;

// Frees decoded pictures and large picture buffers on a thread of its own.
// Giving a picture back to its decoder can wait for the decoder: the
// decoder's buffer pool stays locked while the decoder makes a new buffer,
// which for a large picture on a busy machine has taken hundreds of
// milliseconds, and the last picture of a closed decoder frees the whole
// pool. Freeing a large
// buffer costs page work of its own. None of that belongs on the window's
// thread, so whoever lets a picture go hands it over here and goes on.
class MVFrameReleaser {
public:
    // Takes the picture (and its references to the decoder's buffers) and
    // frees it soon; returns at once. Null is ignored.
    static void release(AVFrame* frame);
    // The same for a buffer from av_malloc.
    static void releaseBuffer(void* buffer);
};
