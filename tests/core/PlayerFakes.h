#pragma once

// Fakes and helpers for the player tests: a display that records what it is
// given, a sound output that records what it is given, and reference
// pictures decoded by ffmpeg.

#include "MVNullAudioOutput.h"
#include "MVPlayer.h"
#include "MVPlayerDisplay.h"
#include "TestSupport.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector>

#include <chrono>
#include <memory>
#include <vector>

namespace playertest {

// Everything the player handed to a display, in order.
class RecordingDisplay : public MVPlayerDisplay {
public:
    void presentFrame(const MVVideoFrame& frame) override
    {
        frames.push_back(frame);
        presentedAt.push_back(std::chrono::steady_clock::now());
        events << QStringLiteral("frame");
    }
    void drawAudioSamples(const QVector<float>& values) override
    {
        samples.push_back(values);
        events << QStringLiteral("samples");
    }
    void flushDisplay() override { events << QStringLiteral("flush"); }
    void playerGone(MVPlayer* player) override
    {
        gone.push_back(player);
        events << QStringLiteral("gone");
    }

    std::vector<MVVideoFrame> frames;
    std::vector<std::chrono::steady_clock::time_point> presentedAt; // of each frame
    std::vector<QVector<float>> samples;
    std::vector<MVPlayer*> gone;
    QStringList events;
};

// What a recording output was given; outlives the output.
struct SoundRecord {
    QMutex lock;
    int rate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved, as written
    // When the output first and last took samples, and how long it had run
    // dry (sample frames) by then: its gaps in between.
    std::chrono::steady_clock::time_point firstWrite, lastWrite;
    qint64 missedAtFirstWrite = -1;
    qint64 missedAtLastWrite = 0;

    double seconds()
    {
        QMutexLocker locker(&lock);
        return rate > 0 && channels > 0 ? double(samples.size()) / channels / rate : 0.0;
    }
    double gapSeconds()
    {
        QMutexLocker locker(&lock);
        return rate > 0 && missedAtFirstWrite >= 0 ? double(missedAtLastWrite - missedAtFirstWrite) / rate : 0.0;
    }

    std::vector<float> copy()
    {
        QMutexLocker locker(&lock);
        return samples;
    }
};

// A null output (real-rate consumption) that keeps every sample it takes.
class RecordingAudioOutput : public MVNullAudioOutput {
public:
    explicit RecordingAudioOutput(std::shared_ptr<SoundRecord> record)
        : m_record(std::move(record))
    {
    }
    bool open(int sampleRate, int channels) override
    {
        QMutexLocker locker(&m_record->lock);
        m_record->rate = sampleRate;
        m_record->channels = channels;
        return MVNullAudioOutput::open(sampleRate, channels);
    }
    qint64 write(const float* samples, qint64 frames) override
    {
        const qint64 took = MVNullAudioOutput::write(samples, frames);
        QMutexLocker locker(&m_record->lock);
        m_record->samples.insert(m_record->samples.end(), samples, samples + took * channels());
        if (took > 0) {
            const auto now = std::chrono::steady_clock::now();
            if (m_record->missedAtFirstWrite < 0) {
                m_record->missedAtFirstWrite = missedFrames();
                m_record->firstWrite = now;
            }
            m_record->missedAtLastWrite = missedFrames();
            m_record->lastWrite = now;
        }
        return took;
    }

private:
    std::shared_ptr<SoundRecord> m_record;
};

// The pictures of a file as ffmpeg decodes them to RGB (all, or the first
// `count`), after an optional filter, with the size they have after it.
QList<QImage> referenceFrames(const QString& path, int width, int height, const QString& filter = {},
                              bool noAutorotate = false, int count = 0);

using testsupport::pictureDifference;

// The index of the reference most like the picture.
int closestFrame(const QImage& picture, const QList<QImage>& references);

// The times of a file's pictures as ffprobe reads them, and its time line,
// both from the source's start time (where the players and the kept ranges
// count from).
struct FrameTimes {
    double start = 0, end = 0;
    std::vector<double> pts;

    // The picture that shows at a time: the last one at or before it.
    int at(double t) const;
};

FrameTimes frameTimes(const QString& path);

} // namespace playertest
