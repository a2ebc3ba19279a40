#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// Watches how long this machine keeps a thread that is ready to run waiting:
// a thread of its own sleeps a millisecond at a time and notes each stretch in
// which it woke later than asked. A test that bounds a wait by the wall clock
// takes off what the machine held back in the same stretch of the same run,
// so the bound stays as tight as ever on a quiet machine and still holds on a
// busy one.
class StallWatch {
public:
    using Clock = std::chrono::steady_clock;

    StallWatch();
    ~StallWatch();
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    // How long the watch was held back between from and to, in milliseconds
    // (waits for the watch to wake after `to`).
    qint64 heldMs(Clock::time_point from, Clock::time_point to) const;
    // The wall time from `from` to now less what was held back in it.
    qint64 unheldMsSince(Clock::time_point from) const;

private:
    struct Hold {
        Clock::time_point from, to;
    };
    void watch();

    mutable std::mutex m_lock;
    std::vector<Hold> m_holds;
    Clock::time_point m_awake; // when the watch last woke
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace testsupport
