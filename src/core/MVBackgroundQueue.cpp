/*
 * Runs posted work on one detached thread per queue, started by the first post, in posting order.
 * run takes one item at a time and runs it with the lock released. finish is reached through
 * finishApplicationWork for queues registered as Use::Application; it drops what waits and waits
 * for the item under way.
 */
#include "MVBackgroundQueue.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct MVBackgroundQueue::Private {
    const char* name;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    bool started = false;
    bool running = false;  // a piece of work is under way
    bool finished = false; // nothing more runs

    void run()
    {
        pthread_setname_np(pthread_self(), name);
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            // After finish the queue stays empty for good, so the thread sleeps here for the rest
            // of the process.
            changed.wait(guard, [this] { return !queue.empty(); });
            std::function<void()> work = std::move(queue.front());
            queue.pop_front();
            running = true;
            guard.unlock();
            work();
            // The work's captures are destroyed here, still outside the lock, so a destructor that
            // posts to this queue does not block on its non-recursive mutex.
            work = nullptr;
            guard.lock();
            running = false;
            changed.notify_all();
        }
    }

    void finish()
    {
        std::deque<std::function<void()>> dropped;
        std::unique_lock<std::mutex> guard(lock);
        finished = true;
        // Swapped out so the dropped work is destroyed when `dropped` goes, after the lock has
        // been released.
        dropped.swap(queue);
        changed.wait(guard, [this] { return !running; });
        guard.unlock();
        // What was dropped goes here, outside the lock.
    }

    // The queues made for Use::Application.
    static std::mutex& registryLock()
    {
        static auto* lock = new std::mutex();
        return *lock;
    }
    static std::vector<Private*>& registry()
    {
        static auto* queues = new std::vector<Private*>();
        return *queues;
    }
};

MVBackgroundQueue::MVBackgroundQueue(const char* name, Use use)
    : d(new Private{name, {}, {}, {}, false, false, false})
{
    if (use == Use::Application) {
        std::lock_guard<std::mutex> guard(Private::registryLock());
        Private::registry().push_back(d);
    }
}

void MVBackgroundQueue::post(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> guard(d->lock);
        if (d->finished)
            return;
        d->queue.push_back(std::move(work));
        if (!d->started) {
            d->started = true;
            // The thread keeps the raw pointer; Private is never freed, so the pointer stays
            // valid.
            std::thread([p = d] { p->run(); }).detach();
        }
    }
    d->changed.notify_all();
}

void MVBackgroundQueue::finishApplicationWork()
{
    std::vector<Private*> queues;
    {
        std::lock_guard<std::mutex> guard(Private::registryLock());
        queues = Private::registry();
    }
    for (Private* queue : queues)
        queue->finish();
}
