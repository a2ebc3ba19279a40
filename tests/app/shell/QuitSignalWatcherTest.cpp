/*
 * Tests that a QuitSignalWatcher turns SIGHUP, SIGTERM and SIGINT into quitRequested emissions
 * while the process keeps running. They also check that the watcher puts back the handler it found
 * when it is destroyed, leaves hang-up and interrupt alone when they were ignored at launch, and
 * that only the first of two live watchers is active. The local Disposition helper installs a
 * handler with sigaction and restores the saved one in its destructor, so each test leaves signal
 * dispositions as it found them.
 */
#include "QuitSignalWatcher.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Sets a signal's disposition for the life of the object, then restores it.
class Disposition {
public:
    Disposition(int number, void (*handler)(int))
        : m_number(number)
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, &m_previous);
    }
    ~Disposition() { ::sigaction(m_number, &m_previous, nullptr); }
    static void (*current(int number))(int)
    {
        struct sigaction now {};
        ::sigaction(number, nullptr, &now);
        return now.sa_handler;
    }

private:
    int m_number;
    struct sigaction m_previous {};
};

TEST(QuitSignalWatcherTest, EachQuitSignalBecomesARequestAndTheProcessLives)
{
    for (int number : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(number));
        // Starting from SIG_DFL gives a known handler to compare against after the watcher is
        // gone; at the default these signals would end the process.
        Disposition standard(number, SIG_DFL);
        {
            QuitSignalWatcher watcher;
            ASSERT_TRUE(watcher.isActive());
            QSignalSpy quit(&watcher, &QuitSignalWatcher::quitRequested);
            ASSERT_EQ(::raise(number), 0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return quit.count() == 1; }, 5000));
            EXPECT_EQ(watcher.lastSignal(), number);

            // A second raise proves the watcher's handler is still installed after the first
            // signal, rather than the default one that would end the test binary.
            ASSERT_EQ(::raise(number), 0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return quit.count() == 2; }, 5000));
        }
        // Gone with the watcher: the handler that was there before is back.
        EXPECT_EQ(Disposition::current(number), SIG_DFL);
    }
}

TEST(QuitSignalWatcherTest, HangUpAndInterruptIgnoredAtLaunchStayIgnored)
{
    Disposition hangUp(SIGHUP, SIG_IGN), interrupt(SIGINT, SIG_IGN), terminate(SIGTERM, SIG_IGN);
    QuitSignalWatcher watcher;
    ASSERT_TRUE(watcher.isActive());
    EXPECT_EQ(Disposition::current(SIGHUP), SIG_IGN);
    EXPECT_EQ(Disposition::current(SIGINT), SIG_IGN);
    // A kill is always a request to quit.
    EXPECT_NE(Disposition::current(SIGTERM), SIG_IGN);
}

TEST(QuitSignalWatcherTest, OneWatcherAtATime)
{
    Disposition standard(SIGTERM, SIG_DFL);
    QuitSignalWatcher first;
    QuitSignalWatcher second;
    EXPECT_TRUE(first.isActive());
    // The second watcher stays inactive, yet SIGTERM still reaches the first.
    EXPECT_FALSE(second.isActive());
    QSignalSpy quit(&first, &QuitSignalWatcher::quitRequested);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return quit.count() == 1; }, 5000));
}

} // namespace
