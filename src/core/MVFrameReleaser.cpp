#include "MVFrameReleaser.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Made on first use and never destroyed: threads that end late in the
// process's life (a decoder joined by the reaper) may still hand pictures
// over, and what is left at the very end goes with the process.
class Releaser {
public:
    static Releaser& instance()
    {
        static Releaser* releaser = new Releaser;
        return *releaser;
    }

    void post(std::function<void()> work)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_queue.push_back(std::move(work));
            if (!m_started) {
                m_started = true;
                std::thread([this] { run(); }).detach();
            }
        }
        m_changed.notify_all();
    }

private:
    Releaser() = default;

    void run()
    {
        pthread_setname_np(pthread_self(), "MVPlayer free");
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_queue.empty(); });
            std::function<void()> work = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            work();
            work = nullptr;
            lock.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    bool m_started = false;
};

} // namespace

void MVFrameReleaser::release(AVFrame* frame)
{
    if (!frame)
        return;
    Releaser::instance().post([frame]() mutable { av_frame_free(&frame); });
}

void MVFrameReleaser::post(std::function<void()> work)
{
    Releaser::instance().post(std::move(work));
}

void MVFrameReleaser::releaseBuffer(void* buffer)
{
    if (!buffer)
        return;
    Releaser::instance().post([buffer] { av_free(buffer); });
}
