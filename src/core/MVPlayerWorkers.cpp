#include "MVPlayerWorkers.h"

#include "MVAudioOutput.h"
#include "MVPlayerAudio.h"
#include "MVPlayerDecoder.h"
#include "MVPlayerSession.h"
#include "MVQtAudioOutput.h"
#include "MVThreadReaper.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QMutex>

#include <pthread.h>

namespace {

QMutex g_factoryLock;
MVPlayerWorkers::AudioOutputFactory g_factory;

MVPlayerWorkers::AudioOutputFactory currentFactory()
{
    {
        QMutexLocker lock(&g_factoryLock);
        if (g_factory)
            return g_factory;
    }
    // Asked here, on the main thread: the media backend is set up there.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return {}; // the audio thread keeps time with a null output
    return [device] { return std::unique_ptr<MVAudioOutput>(std::make_unique<MVQtAudioOutput>(device)); };
}

void nameThisThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

} // namespace

void MVPlayerWorkers::start(const std::shared_ptr<MVPlayerSession>& session)
{
    release();
    m_session = session;
    auto s = session;
    s->threadsRunning = 2;
    m_decoder = std::thread([s] {
        nameThisThread("MVPlayer decode");
        MVPlayerDecoder(s).run();
        s->threadEnded();
    });
    m_audio = std::thread([s, factory = currentFactory()]() mutable {
        nameThisThread("MVPlayer audio");
        MVPlayerAudio(s, std::move(factory)).run();
        factory = {};
        s->threadEnded();
    });
}

void MVPlayerWorkers::release()
{
    if (!m_session)
        return;
    // The window never waits for them: a thread deep in a slow call (a huge
    // picture being decoded) or freeing its decoder ends on its own, and the
    // reaper joins it. Threads that have ended already are joined here.
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(m_session->lock);
        ended = m_session->threadsRunning == 0;
    }
    for (std::thread* thread : {&m_decoder, &m_audio}) {
        if (!thread->joinable())
            continue;
        if (ended)
            thread->join();
        else
            MVThreadReaper::instance().adopt(std::move(*thread));
    }
    m_session.reset();
}

void MVPlayerWorkers::setAudioOutputFactory(AudioOutputFactory factory)
{
    QMutexLocker lock(&g_factoryLock);
    g_factory = std::move(factory);
}
