#include "MVBackgroundQueue.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct MVBackgroundQueue::Private {
    const char* name;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    bool started = false;

    void run()
    {
        pthread_setname_np(pthread_self(), name);
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            changed.wait(guard, [this] { return !queue.empty(); });
            std::function<void()> work = std::move(queue.front());
            queue.pop_front();
            guard.unlock();
            work();
            work = nullptr;
            guard.lock();
        }
    }
};

MVBackgroundQueue::MVBackgroundQueue(const char* name)
    : d(new Private{name, {}, {}, {}, false})
{
}

void MVBackgroundQueue::post(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> guard(d->lock);
        d->queue.push_back(std::move(work));
        if (!d->started) {
            d->started = true;
            std::thread([p = d] { p->run(); }).detach();
        }
    }
    d->changed.notify_all();
}
