#pragma once

class ConvertQueue;

// Every road out of the process ends the conversions first. A library may
// call exit() on its own (Qt's display layer does when the X server goes
// away); static objects are then destroyed while job threads still run and
// use them. install() registers a hook with atexit that cancels the jobs of
// every watched queue and waits for their threads (their ffmpeg children are
// stopped on the way), then writes the settings; exit handlers run in the
// reverse order of their registration, so the hook runs before the
// destruction of every static object made before install(). The objects the
// job threads use are either made before install() or never destroyed.
//
// A job that does not end within kJoinBoundMs leaves the process with
// _exit(), so that no static object is destroyed under it.
//
// With VELMO_EXIT_TRACE naming a file, the hook appends a line when it
// starts and when the jobs have ended, and a static object of this file
// appends one when static objects are being destroyed.
class ProcessExitGuard {
public:
    ProcessExitGuard() = delete;

    static constexpr int kJoinBoundMs = 30000;

    // Registers the hook (once); call it late in start-up, after the objects
    // that the job threads use exist.
    static void install();
    // The queue's jobs are stopped and waited for on the way out, for as long
    // as the queue lives. Main thread.
    static void watchQueue(ConvertQueue* queue);
    // What the hook does; answers the number of jobs that were still running.
    static int stopEveryJob();
};
