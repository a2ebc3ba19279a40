#pragma once

#include "MVAudioOutput.h"

#include <QAudioDevice>

#include <memory>

class QThread;

// Sound through Qt Multimedia's QAudioSink. The sink lives on a thread of its
// own with an event loop; the player's audio thread only fills a short ring
// that a timer there moves into the sink.
class MVQtAudioOutput : public MVAudioOutput {
public:
    explicit MVQtAudioOutput(const QAudioDevice& device);
    ~MVQtAudioOutput() override;

    // False when the device is null or the sink does not start.
    bool open(int sampleRate, int channels) override;
    qint64 write(const float* samples, qint64 frames) override;
    qint64 playedFrames() const override;
    void setPaused(bool paused) override;
    void discard() override;
    void close() override;

private:
    struct Pump;
    QAudioDevice m_device;
    std::unique_ptr<QThread> m_thread;
    Pump* m_pump = nullptr; // lives on m_thread
};
