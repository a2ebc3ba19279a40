#include "MVQtAudioOutput.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

namespace {
// What waits in our ring before the sink takes it.
constexpr double kRingSeconds = 0.1;
// What the sink itself is asked to buffer.
constexpr double kSinkSeconds = 0.15;
constexpr int kPumpMs = 5;
} // namespace

// Everything that touches the sink runs on the sink's thread; write() and
// playedFrames() meet it only through the ring and two counters.
struct MVQtAudioOutput::Pump : QObject {
    Pump(int rate, int channels)
        : rate(rate)
        , channels(channels)
        , ring(size_t(std::max(1, int(rate * kRingSeconds))) * size_t(channels))
    {
    }

    bool start(const QAudioDevice& device)
    {
        QAudioFormat format;
        format.setSampleRate(rate);
        format.setChannelCount(channels);
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format))
            return false;
        sink = new QAudioSink(device, format, this);
        sink->setBufferSize(qsizetype(rate * kSinkSeconds) * frameBytes());
        io = sink->start();
        if (!io || sink->error() != QAudio::NoError)
            return false;
        processedAt = std::chrono::steady_clock::now();
        timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, this, [this] { pump(); });
        timer->start(kPumpMs);
        return true;
    }

    void stop()
    {
        if (timer)
            timer->stop();
        if (sink) {
            sink->stop();
            delete sink;
            sink = nullptr;
            io = nullptr;
        }
    }

    qsizetype frameBytes() const { return qsizetype(channels) * qsizetype(sizeof(float)); }

    // Moves what the sink has room for out of the ring, and reads back how
    // far the sink has played.
    void pump()
    {
        if (!sink || !io)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        qint64 room = sink->bytesFree() / frameBytes();
        while (room > 0 && filled > 0) {
            const size_t capacity = ring.size() / size_t(channels);
            const qint64 run = std::min<qint64>({room, filled, qint64(capacity - readPos)});
            const qint64 bytes = io->write(reinterpret_cast<const char*>(&ring[readPos * size_t(channels)]),
                                           run * frameBytes());
            const qint64 took = bytes > 0 ? bytes / frameBytes() : 0;
            if (took <= 0)
                break;
            readPos = (readPos + size_t(took)) % capacity;
            filled -= took;
            room -= took;
            pushed += took;
        }
        updatePlayed();
    }

    // How far the sink has played. Its own count may stand still for a while
    // between updates from the sound server, so it is carried on at the real
    // rate from its latest change, never past what the sink was given and
    // never backwards.
    void updatePlayed()
    {
        const auto now = std::chrono::steady_clock::now();
        const qint64 processed = playedBase + sink->processedUSecs() * rate / 1000000;
        if (processed != lastProcessed) {
            lastProcessed = processed;
            processedAt = now;
        }
        qint64 estimate = lastProcessed;
        if (!suspended)
            estimate += qint64(std::chrono::duration<double>(now - processedAt).count() * rate);
        estimate = std::min(estimate, pushed);
        played.store(std::max(estimate, played.load()));
    }

    void setPaused(bool paused)
    {
        if (!sink || paused == suspended)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        updatePlayed();
        suspended = paused;
        lastProcessed = played.load();
        processedAt = std::chrono::steady_clock::now();
        if (paused)
            sink->suspend();
        else
            sink->resume();
    }

    // Drops the sink's queue by starting it afresh; what it had played so far
    // stays counted.
    void discard()
    {
        std::lock_guard<std::mutex> lock(mutex);
        filled = 0;
        readPos = 0;
        if (!sink)
            return;
        updatePlayed();
        const qint64 kept = played.load();
        sink->stop();
        playedBase = kept;
        pushed = kept;
        lastProcessed = kept;
        processedAt = std::chrono::steady_clock::now();
        io = sink->start();
        if (suspended)
            sink->suspend();
    }

    qint64 write(const float* samples, qint64 frames)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const size_t capacity = ring.size() / size_t(channels);
        qint64 taken = 0;
        while (taken < frames && filled < qint64(capacity)) {
            const size_t writePos = (readPos + size_t(filled)) % capacity;
            const qint64 run = std::min<qint64>({frames - taken, qint64(capacity) - filled,
                                                 qint64(capacity - writePos)});
            std::memcpy(&ring[writePos * size_t(channels)], samples + taken * channels,
                        size_t(run) * size_t(frameBytes()));
            filled += run;
            taken += run;
        }
        return taken;
    }

    const int rate;
    const int channels;
    QAudioSink* sink = nullptr;
    QIODevice* io = nullptr;
    QTimer* timer = nullptr;

    std::mutex mutex;
    std::vector<float> ring;
    size_t readPos = 0;
    qint64 filled = 0;
    qint64 pushed = 0;     // frames handed to the sink since open
    qint64 playedBase = 0; // played before the sink last started afresh
    qint64 lastProcessed = 0;
    std::chrono::steady_clock::time_point processedAt = std::chrono::steady_clock::now();
    bool suspended = false;
    std::atomic<qint64> played{0};
};

MVQtAudioOutput::MVQtAudioOutput(const QAudioDevice& device)
    : m_device(device)
{
}

MVQtAudioOutput::~MVQtAudioOutput()
{
    close();
}

bool MVQtAudioOutput::open(int sampleRate, int channels)
{
    close();
    if (m_device.isNull() || sampleRate <= 0 || channels <= 0)
        return false;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("MVQtAudioOutput"));
    m_thread->start();
    m_pump = new Pump(sampleRate, channels);
    m_pump->moveToThread(m_thread.get());
    bool ok = false;
    QMetaObject::invokeMethod(
        m_pump, [this, &ok] { ok = m_pump->start(m_device); }, Qt::BlockingQueuedConnection);
    if (!ok)
        close();
    return ok;
}

qint64 MVQtAudioOutput::write(const float* samples, qint64 frames)
{
    return m_pump ? m_pump->write(samples, frames) : 0;
}

qint64 MVQtAudioOutput::playedFrames() const
{
    return m_pump ? m_pump->played.load() : 0;
}

void MVQtAudioOutput::setPaused(bool paused)
{
    if (m_pump)
        QMetaObject::invokeMethod(m_pump, [pump = m_pump, paused] { pump->setPaused(paused); });
}

void MVQtAudioOutput::discard()
{
    if (m_pump)
        QMetaObject::invokeMethod(m_pump, [pump = m_pump] { pump->discard(); }, Qt::BlockingQueuedConnection);
}

void MVQtAudioOutput::close()
{
    if (!m_thread)
        return;
    if (m_pump) {
        QMetaObject::invokeMethod(
            m_pump,
            [pump = m_pump] {
                pump->stop();
                delete pump;
            },
            Qt::BlockingQueuedConnection);
        m_pump = nullptr;
    }
    m_thread->quit();
    m_thread->wait();
    m_thread.reset();
}
