/*
 * Plays a sound device that never sounds: each call first runs advance, which turns the
 * steady-clock time since the last call into frames taken from the buffer, while write accepts
 * only what still fits.
 */
#include "MVNullAudioOutput.h"

#include <algorithm>
#include <cmath>

bool MVNullAudioOutput::open(int sampleRate, int channels)
{
    if (sampleRate <= 0 || channels <= 0)
        return false;
    m_rate = sampleRate;
    m_channels = channels;
    // At 48000 Hz this holds 4800 frames.
    m_capacity = std::max<qint64>(1, qint64(std::llround(sampleRate * kBufferSeconds)));
    m_paused = false;
    m_buffered = 0;
    m_played = 0;
    m_missed = 0;
    m_credit = 0;
    m_last = Clock::now();
    return true;
}

void MVNullAudioOutput::advance() const
{
    const Clock::time_point now = Clock::now();
    if (!m_paused && m_rate > 0) {
        // The fraction left over last time is added, so 0.0105 s at 48000 Hz gives 504 whole
        // frames.
        const double due = std::chrono::duration<double>(now - m_last).count() * m_rate + m_credit;
        const qint64 whole = qint64(due);
        const qint64 taken = std::min(m_buffered, whole);
        m_buffered -= taken;
        m_played += taken;
        m_missed += whole - taken;
        // Time with an empty buffer is lost, as on a device that ran dry.
        m_credit = taken < whole ? 0.0 : due - double(whole);
    }
    m_last = now;
}

qint64 MVNullAudioOutput::write(const float*, qint64 frames)
{
    if (m_rate <= 0 || frames <= 0)
        return 0;
    advance();
    // Only what fits is taken; the caller must resend the rest.
    const qint64 taken = std::min(frames, std::max<qint64>(0, m_capacity - m_buffered));
    m_buffered += taken;
    return taken;
}

qint64 MVNullAudioOutput::playedFrames() const
{
    advance();
    return m_played;
}

void MVNullAudioOutput::setPaused(bool paused)
{
    advance();
    m_paused = paused;
}

void MVNullAudioOutput::discard()
{
    advance();
    m_buffered = 0;
    m_credit = 0;
}

void MVNullAudioOutput::close()
{
    // A zero rate stops advance and write until open is called again.
    m_rate = 0;
    m_buffered = 0;
}
