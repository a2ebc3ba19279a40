#include "MVBackgroundQueue.h"
#include "MVThreadReaper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Work that uses the application, still running as the application goes:
// the guard made beside the application waits for it, and what was not
// started, or is posted later, never runs (it would find the application
// gone).
TEST(MVBackgroundQueue, ApplicationWorkEndsBeforeTheApplicationGoes)
{
    MVBackgroundQueue stills("test stills", MVBackgroundQueue::Use::Application);
    MVBackgroundQueue plain("test plain");
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    std::atomic<bool> firstEnded{false}, secondRan{false}, laterRan{false}, plainRan{false};
    stills.post([&] {
        {
            std::lock_guard<std::mutex> guard(lock);
            started = true;
        }
        changed.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        firstEnded = true;
    });
    stills.post([&] { secondRan = true; });
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(60), [&] { return started; }));
    }
    {
        MVThreadReaper::Guard applicationGoes;
    }
    EXPECT_TRUE(firstEnded);
    stills.post([&] { laterRan = true; });
    plain.post([&] { plainRan = true; });
    for (int i = 0; i < 600 && !plainRan; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(plainRan); // a plain queue goes on
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(secondRan);
    EXPECT_FALSE(laterRan);
}
