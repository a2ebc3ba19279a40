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

class Releaser {
public:
    static Releaser& instance()
    {
        static Releaser releaser;
        return releaser;
    }

    ~Releaser()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_quit = true;
        }
        m_changed.notify_all();
        if (m_worker.joinable())
            m_worker.join();
    }

    void post(std::function<void()> work)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_quit) {
                m_queue.push_back(std::move(work));
                if (!m_worker.joinable())
                    m_worker = std::thread([this] { run(); });
                m_changed.notify_all();
                return;
            }
        }
        // Past the end of the process's life the work is done here.
        work();
    }

    void drain()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return (m_queue.empty() && !m_busy) || !m_worker.joinable(); });
    }

private:
    Releaser() = default;

    void run()
    {
        pthread_setname_np(pthread_self(), "MVPlayer free");
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_changed.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_queue.empty())
                return; // told to quit, nothing left
            std::function<void()> work = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
            lock.unlock();
            work();
            work = nullptr;
            lock.lock();
            m_busy = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false;
    bool m_quit = false;
    std::thread m_worker;
};

} // namespace

void MVFrameReleaser::release(AVFrame* frame)
{
    if (!frame)
        return;
    Releaser::instance().post([frame]() mutable { av_frame_free(&frame); });
}

void MVFrameReleaser::releaseBuffer(void* buffer)
{
    if (!buffer)
        return;
    Releaser::instance().post([buffer] { av_free(buffer); });
}

void MVFrameReleaser::drain()
{
    Releaser::instance().drain();
}
