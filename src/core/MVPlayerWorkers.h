#pragma once

#include <functional>
#include <memory>
#include <thread>

class MVAudioOutput;
struct MVPlayerSession;

// The two threads that serve a player's session: the decoding thread and the
// audio thread, and where the audio thread's sound goes. A player starts them
// for every file it loads and lets them go when it stops: the threads end
// within a moment, and one deep in a slow call is left to MVThreadReaper, so
// the player never waits for it. Started and let go on the main thread.
class MVPlayerWorkers {
public:
    using AudioOutputFactory = std::function<std::unique_ptr<MVAudioOutput>()>;

    MVPlayerWorkers() = default;
    ~MVPlayerWorkers() { release(); }
    MVPlayerWorkers(const MVPlayerWorkers&) = delete;
    MVPlayerWorkers& operator=(const MVPlayerWorkers&) = delete;

    // Starts both threads on the session.
    void start(const std::shared_ptr<MVPlayerSession>& session);
    // Waits a moment for the threads of an aborted session, then joins them,
    // or hands them to the reaper when they have not ended yet.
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
