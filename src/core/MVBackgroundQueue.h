#pragma once

#include <functional>

// One thread of its own that runs what is posted to it, in order. For work
// the window's thread hands off because it may wait on the player's other
// threads. Made once per use and never destroyed: threads that end late in
// the process's life may still post, and what is left at the very end goes
// with the process.
class MVBackgroundQueue {
public:
    // The thread takes the name (at most 15 characters) when it starts.
    explicit MVBackgroundQueue(const char* name);
    MVBackgroundQueue(const MVBackgroundQueue&) = delete;
    MVBackgroundQueue& operator=(const MVBackgroundQueue&) = delete;

    // Returns at once; the work runs soon on the queue's thread.
    void post(std::function<void()> work);

private:
    struct Private;
    Private* d; // never freed, see above
};
