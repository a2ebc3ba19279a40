#pragma once

#include <functional>
#include <memory>
#include <thread>

class MVAudioOutput;
struct MVPlayerSession;

// The two threads that serve a player's session: the decoding thread and the
// audio thread, and where the audio thread's sound goes. A player starts them
// for every file it loads and lets them go when it stops: the threads end
// within a moment, on their own, and MVThreadReaper joins those still
// running, so the player never waits for them. Started and let go on the
// main thread.
class MVPlayerWorkers {
public:
    using AudioOutputFactory = std::function<std::unique_ptr<MVAudioOutput>()>;

    MVPlayerWorkers() = default;
    ~MVPlayerWorkers() { release(); }
    MVPlayerWorkers(const MVPlayerWorkers&) = delete;
    MVPlayerWorkers& operator=(const MVPlayerWorkers&) = delete;

    // Starts both threads on the session.
    void start(const std::shared_ptr<MVPlayerSession>& session);
    // Joins the threads of an aborted session when they have ended, else
    // hands them to the reaper; never waits.
    void release();

    // Where sound goes: the factory set here (process-wide; none goes back
    // to the default), else Qt Multimedia's sink on the default device, else
    // a null output that consumes samples at the real rate.
    static void setAudioOutputFactory(AudioOutputFactory factory);

private:
    std::shared_ptr<MVPlayerSession> m_session;
    std::thread m_decoder;
    std::thread m_audio;
};
