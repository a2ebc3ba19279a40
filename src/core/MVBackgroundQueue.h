#pragma once

#include <functional>

// One thread of its own that runs what is posted to it, in order. For work
// the window's thread hands off because it may wait on the player's other
// threads. Made once per use and never destroyed: threads that end late in
// the process's life may still post, and what is left at the very end goes
// with the process.
class MVBackgroundQueue {
public:
    // What the work may use. Work that uses what the application object owns
    // (Qt's image conversions share its thread pool) must end before that
    // goes: see finishApplicationWork.
    enum class Use { Plain, Application };

    // The thread takes the name (at most 15 characters) when it starts.
    explicit MVBackgroundQueue(const char* name, Use use = Use::Plain);
    MVBackgroundQueue(const MVBackgroundQueue&) = delete;
    MVBackgroundQueue& operator=(const MVBackgroundQueue&) = delete;

    // Returns at once; the work runs soon on the queue's thread (never, once
    // the queue has finished).
    void post(std::function<void()> work);

    // Ends every queue made for Use::Application: the work running is waited
    // for, work not started is dropped, and later posts are dropped. Called
    // as the application goes (MVThreadReaper::Guard), on its thread.
    static void finishApplicationWork();

private:
    struct Private;
    Private* d; // never freed, see above
};
