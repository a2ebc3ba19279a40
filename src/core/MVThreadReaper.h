#pragma once

#include "MVBackgroundQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Joins threads that were told to end but may take a while (a decoder deep
// inside one slow call), so that whoever told them never waits. The
// application waits for all of them before it tears down what they might
// still use (Guard), and the process-wide instance waits again when it goes.
class MVThreadReaper {
public:
    static MVThreadReaper& instance();
    ~MVThreadReaper();

    // Joined in the background; returns at once.
    void adopt(std::thread thread);
    // Blocks until every thread adopted so far has been joined.
    void waitAll();
    // Threads adopted and not joined yet.
    size_t pending() const;

    // Waits for every adopted thread when it goes out of scope, and ends the
    // background work that uses the application (see MVBackgroundQueue):
    // made right after the application object, so it runs before that goes.
    struct Guard {
        Guard() = default;
        ~Guard()
        {
            MVBackgroundQueue::finishApplicationWork();
            MVThreadReaper::instance().waitAll();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    };

    MVThreadReaper() = default;
    MVThreadReaper(const MVThreadReaper&) = delete;
    MVThreadReaper& operator=(const MVThreadReaper&) = delete;

private:
    void run();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::thread> m_queue;
    size_t m_joining = 0; // taken off the queue, being joined
    bool m_quit = false;
    std::thread m_worker;
};
