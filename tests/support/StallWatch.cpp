#include "StallWatch.h"

#include <algorithm>

namespace testsupport {

namespace {

constexpr auto kNap = std::chrono::milliseconds(1);
// A wake-up this much later than asked is the machine's doing, not the timer's.
constexpr auto kLate = std::chrono::milliseconds(2);

} // namespace

StallWatch::StallWatch()
    : m_thread([this] { watch(); })
{
}

StallWatch::~StallWatch()
{
    m_stop = true;
    m_thread.join();
}

void StallWatch::watch()
{
    while (!m_stop) {
        const Clock::time_point asleep = Clock::now();
        std::this_thread::sleep_for(kNap);
        const Clock::time_point awake = Clock::now();
        std::lock_guard<std::mutex> lock(m_lock);
        if (awake - asleep > kNap + kLate)
            m_holds.push_back({asleep + kNap, awake});
        m_awake = awake;
    }
}

qint64 StallWatch::heldMs(Clock::time_point from, Clock::time_point to) const
{
    // A hold is known once the watch wakes from it: wait until it has been
    // awake after `to` (a machine this busy has held it back anyway).
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(30);
    std::unique_lock<std::mutex> lock(m_lock);
    while (m_awake < to && Clock::now() < giveUp) {
        lock.unlock();
        std::this_thread::sleep_for(kNap);
        lock.lock();
    }
    Clock::duration held{};
    for (const Hold& h : m_holds) {
        const Clock::time_point a = std::max(h.from, from), b = std::min(h.to, to);
        if (b > a)
            held += b - a;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(held).count();
}

qint64 StallWatch::unheldMsSince(Clock::time_point from) const
{
    const Clock::time_point now = Clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - from).count() - heldMs(from, now);
}

} // namespace testsupport
