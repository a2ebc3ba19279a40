#pragma once

#include <chrono>

// A player's clock on the main thread: a time on the source's time line that
// advances with a monotonic clock while it runs. The player sets it to where
// the sound is whenever there is sound playing.
class MVPlayerClock {
public:
    using Clock = std::chrono::steady_clock;

    double time() const { return m_running ? m_base + std::chrono::duration<double>(Clock::now() - m_at).count() : m_base; }
    bool running() const { return m_running; }

    // Now reads `t`; a running clock goes on from there.
    void set(double t)
    {
        m_base = t;
        m_at = Clock::now();
    }
    void run()
    {
        if (m_running)
            return;
        m_at = Clock::now();
        m_running = true;
    }
    void hold()
    {
        if (!m_running)
            return;
        m_base = time();
        m_running = false;
    }

private:
    double m_base = 0;
    Clock::time_point m_at = Clock::now();
    bool m_running = false;
};
