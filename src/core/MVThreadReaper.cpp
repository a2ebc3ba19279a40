/*
 * Runs one background worker, started on the first adoption, that takes adopted threads in order
 * and joins each with the lock released. m_joining counts the thread being joined, so waitAll and
 * pending still see it once it has left the queue. Each finished join signals m_changed, on which
 * waitAll and the worker both wait.
 */
#include "MVThreadReaper.h"

#include <pthread.h>

MVThreadReaper& MVThreadReaper::instance()
{
    static MVThreadReaper reaper;
    return reaper;
}

MVThreadReaper::~MVThreadReaper()
{
    // Waits for every adopted thread first; the worker returns only when told to quit with an
    // empty queue.
    waitAll();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_quit = true;
    }
    m_changed.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void MVThreadReaper::adopt(std::thread thread)
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back(std::move(thread));
        if (!m_worker.joinable())
            m_worker = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

void MVThreadReaper::waitAll()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_queue.empty() && m_joining == 0; });
}

size_t MVThreadReaper::pending() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.size() + m_joining;
}

void MVThreadReaper::run()
{
    pthread_setname_np(pthread_self(), "MVThreadReaper");
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_queue.empty())
            return; // told to quit, nothing left
        std::thread next = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_joining;
        // Unlocked while joining so that adopt, waitAll and pending go on meanwhile.
        lock.unlock();
        next.join();
        lock.lock();
        --m_joining;
        m_changed.notify_all();
    }
}
