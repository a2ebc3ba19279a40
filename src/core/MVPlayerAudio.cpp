#include "MVPlayerAudio.h"

#include "MVAudioOutput.h"
#include "MVNullAudioOutput.h"

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {
// Timestamps of consecutive chunks may wobble by this much without a gap or
// an overlap being filled or cut.
constexpr double kJitterSeconds = 0.04;
// How much the thread writes at a time.
constexpr qint64 kWriteFrames = 1024;
// Silence written after the last sample, so that a device that holds back a
// short remainder plays it out.
constexpr double kTailSeconds = 0.25;
// An output whose position has not moved for this long counts as stuck: the
// player's clock then goes on without it.
constexpr auto kStuckAfter = std::chrono::milliseconds(250);
// Mono values kept between writing and playing, for the audio view: a fixed
// amount, whatever the sample rate.
constexpr size_t kRingValues = size_t(1) << 16;
} // namespace

MVPlayerAudio::MVPlayerAudio(std::shared_ptr<MVPlayerSession> session, OutputFactory factory)
    : m_session(std::move(session))
    , m_factory(std::move(factory))
{
}

MVPlayerAudio::~MVPlayerAudio()
{
    if (m_output)
        m_output->close();
}

bool MVPlayerAudio::openOutput()
{
    if (m_factory)
        m_output = m_factory();
    if (m_output && m_output->open(m_rate, m_channels))
        return true;
    // No device, or it would not open: keep time without one.
    m_output = std::make_unique<MVNullAudioOutput>();
    return m_output->open(m_rate, m_channels);
}

void MVPlayerAudio::run()
{
    {
        std::unique_lock<std::mutex> lock(m_session->lock);
        m_session->changed.wait(lock, [this] {
            return m_session->abort || m_session->openState != MVPlayerSession::Opening;
        });
        if (m_session->abort || m_session->openState != MVPlayerSession::Opened || !m_session->hasAudio)
            return;
        m_rate = m_session->sampleRate;
        m_channels = m_session->channels;
    }
    if (!openOutput())
        return;
    m_ring.assign(kRingValues, 0.0f);
    loop();
}

void MVPlayerAudio::loop()
{
    bool outputPaused = false;
    std::unique_lock<std::mutex> lock(m_session->lock);
    MVPlayerSession& s = *m_session;
    while (!s.abort) {
        if (s.serial != m_serial) {
            m_serial = s.serial;
            m_started = false;
            m_haveChunk = false;
            m_silence = 0;
            m_ended = false;
            m_wrote = false;
            m_dry = false;
            lock.unlock();
            m_output->discard();
            m_written = m_output->playedFrames();
            std::fill(m_ring.begin(), m_ring.end(), 0.0f);
            m_ringEnd = m_written;
            lock.lock();
            publish();
            continue;
        }
        // The sound of a serial waits for its clock, and for the play command.
        const bool hold = s.paused || s.clockSerial != m_serial;
        if (hold != outputPaused) {
            m_dry = false; // a pause is no gap
            lock.unlock();
            m_output->setPaused(hold);
            lock.lock();
            outputPaused = hold;
            continue;
        }
        if (hold) {
            publish();
            s.changed.wait_for(lock, 20ms);
            continue;
        }
        if (!m_started) {
            m_started = true;
            m_segmentPts = s.clockStart;
            m_segmentFrames = m_written;
            m_expectedPts = m_segmentPts;
        }
        if (!m_haveChunk && m_silence == 0 && !s.audio.empty()) {
            m_chunk = std::move(s.audio.front());
            s.audio.pop_front();
            s.audioQueued -= m_chunk.frames();
            m_chunkOffset = 0;
            m_haveChunk = true;
            if (m_dry)
                resumeAfterDry();
            const double gap = m_chunk.pts - m_expectedPts;
            if (gap > kJitterSeconds)
                m_silence = std::llround(gap * m_rate);
            else if (gap < -kJitterSeconds)
                m_chunkOffset = std::min(m_chunk.frames(), qint64(std::llround(-gap * m_rate)));
            s.changed.notify_all();
        }
        if (!m_ended && s.audioEnded && s.audio.empty() && !m_haveChunk && m_silence == 0) {
            m_ended = true;
            m_endFrames = m_written;
            m_endPts = m_expectedPts;
            // A tail only behind sound still playing: an output that ran dry
            // has nothing left to play out, and silence there would set the
            // clock back.
            m_silence = m_dry ? 0 : std::llround(kTailSeconds * m_rate);
        }
        lock.unlock();
        const qint64 took = writeSome();
        lock.lock();
        publish();
        if (took == 0 && s.serial == m_serial && !s.abort)
            s.changed.wait_for(lock, 5ms);
    }
}

qint64 MVPlayerAudio::writeSome()
{
    const int channels = m_channels;
    if (m_silence > 0) {
        const qint64 frames = std::min(m_silence, kWriteFrames);
        m_scratch.assign(size_t(frames * channels), 0.0f);
        const qint64 took = m_output->write(m_scratch.data(), frames);
        keepScope(m_scratch.data(), took, true);
        m_silence -= took;
        m_written += took;
        m_expectedPts += double(took) / m_rate;
        return took;
    }
    if (!m_haveChunk)
        return 0;
    const qint64 frames = std::min(m_chunk.frames() - m_chunkOffset, kWriteFrames);
    const float* from = m_chunk.samples.data() + m_chunkOffset * channels;
    const float gain = m_session->gain.load();
    m_scratch.resize(size_t(frames * channels));
    for (qint64 i = 0; i < frames * channels; ++i)
        m_scratch[size_t(i)] = from[i] * gain;
    const qint64 took = frames > 0 ? m_output->write(m_scratch.data(), frames) : 0;
    keepScope(from, took, false);
    m_chunkOffset += took;
    if (took > 0)
        m_wrote = true;
    m_written += took;
    m_expectedPts = m_chunk.pts + double(m_chunkOffset) / m_rate;
    if (m_chunkOffset >= m_chunk.frames())
        m_haveChunk = false;
    return took;
}

// Only this thread touches the ring: no lock.
void MVPlayerAudio::keepScope(const float* samples, qint64 frames, bool silent)
{
    if (frames <= 0 || m_ring.empty())
        return;
    const size_t size = m_ring.size();
    for (qint64 i = 0; i < frames; ++i) {
        float mono = 0;
        if (!silent) {
            for (int c = 0; c < m_channels; ++c)
                mono += samples[i * m_channels + c];
            mono /= float(m_channels);
        }
        m_ring[size_t(m_ringEnd + i) % size] = mono;
    }
    m_ringEnd += frames;
}

// Called with the session locked: hands the values that end where the output
// has played to (a fixed few hundred) to the session.
void MVPlayerAudio::publishScope(qint64 played)
{
    MVPlayerSession& s = *m_session;
    const qint64 count = MVPlayerSession::kScopeValues;
    s.scope.resize(size_t(count));
    const qint64 size = qint64(m_ring.size());
    const qint64 end = std::min(played, m_ringEnd);
    for (qint64 i = 0; i < count; ++i) {
        const qint64 at = end - count + i;
        s.scope[size_t(i)] = (size > 0 && at >= 0 && at >= m_ringEnd - size) ? m_ring[size_t(at % size)] : 0.0f;
    }
}

// The output played everything and ran dry (the sound stopped for a while,
// or came late): the player's clock went on at the wall time's pace, so the
// sound goes on from where that clock is now, and what lies before it is cut.
void MVPlayerAudio::resumeAfterDry()
{
    const double dryFor = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_dryAt).count();
    m_segmentPts = m_expectedPts + dryFor;
    m_segmentFrames = m_written;
    m_expectedPts = m_segmentPts;
    m_dry = false;
}

// Called with the session locked.
void MVPlayerAudio::publish()
{
    MVPlayerSession& s = *m_session;
    const qint64 played = std::min(m_output->playedFrames(), m_written);
    const auto now = std::chrono::steady_clock::now();
    if (played != m_lastPlayed) {
        m_lastPlayed = played;
        m_movedAt = now;
    }
    MVPlayerSession::AudioClock& clock = s.audioClock;
    clock.serial = m_serial;
    clock.stamp = now;
    clock.played = played;
    publishScope(played);
    clock.ended = m_ended;
    clock.endPts = m_endPts;
    if (!m_started || s.paused) {
        clock.running = false;
        clock.drained = false;
        return;
    }
    if (!m_dry && m_wrote && !m_haveChunk && m_silence == 0 && played >= m_written) {
        m_dry = true;
        m_dryAt = now;
    }
    clock.pts = m_segmentPts + double(played - m_segmentFrames) / m_rate;
    clock.running = played < m_written && now - m_movedAt < kStuckAfter;
    clock.drained = m_ended && played >= m_endFrames;
}
