#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

class MVFullFrame;

// What one playback shares between the player on the main thread, its
// decoding thread and its audio thread. Everything but the atomics is read
// and written under `lock`; `changed` wakes whoever waits for room, data or a
// request.
//
// A seek bumps `serial`: the main thread empties the queues at once, the
// decoder drops what it still makes for an older serial, and the audio
// thread drops what its output holds.
struct MVPlayerSession {
    struct VideoFrame {
        QImage image; // upright, Format_RGB32, at most the drawn size
        std::shared_ptr<const MVFullFrame> full; // the whole picture, when `image` is smaller
        double pts = 0;
        double duration = 0;
    };
    struct AudioChunk {
        std::vector<float> samples; // interleaved, `channels` a frame
        double pts = 0;
        qint64 frames() const;
        int channels = 1;
    };
    enum OpenState { Opening, Opened, Failed };

    // Queue bounds: a few pictures, about half a second of sound. Until the
    // first picture of a serial is out, sound may pile up to the hard bound
    // (kAudioHardSeconds at least; more where pictures are far apart).
    // Playing, the decoder fills the picture queue in bursts: from
    // kVideoRefillAt pictures up to as many as kVideoBytes hold (kVideoFrames
    // at least, kVideoFramesMost at most). Decoding a run of pictures at once
    // costs less CPU than waking for each one.
    static constexpr size_t kVideoFrames = 5;
    static constexpr size_t kVideoFramesMost = 12;
    static constexpr size_t kVideoRefillAt = 4;
    static constexpr qint64 kVideoBytes = qint64(48) << 20;
    static constexpr double kAudioSeconds = 0.5;
    static constexpr double kAudioHardSeconds = 4.0;
    // Sample values the audio view draws.
    static constexpr int kScopeValues = 512;

    explicit MVPlayerSession(QByteArray path)
        : path(std::move(path))
    {
    }

    const QByteArray path; // in the file system's encoding
    // Set before the threads start: the decoder calls it (on its thread)
    // when what the main thread waits for has come, the first picture of a
    // serial above all, so that it is shown at once and not at the next tick.
    std::function<void()> wake;
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<bool> abort{false};
    std::atomic<float> gain{1.0f};
    // The size the pictures are drawn at (upright pixels, width in the high
    // half; 0: the picture's own size), set by the main thread at any time.
    std::atomic<uint64_t> drawSize{0};
    // Threads of this session still running; each lowers it, under the lock,
    // as its very last step and tells `changed`.
    int threadsRunning = 0;

    // Requests of the main thread.
    int serial = 0;
    double target = 0;     // where the playback of `serial` starts
    bool paused = false;
    int clockSerial = -1;  // the serial whose clock has started: its sound may play
    double clockStart = 0; // where that clock started

    // The open, told by the decoder.
    OpenState openState = Opening;
    QString openError;
    bool hasVideo = false;
    bool hasAudio = false;
    double startTime = 0;
    double duration = 0; // 0 when unknown
    int sampleRate = 0;  // of the decoded sound
    int channels = 0;

    // Decoded data of the current serial.
    std::deque<VideoFrame> video;
    std::deque<AudioChunk> audio;
    qint64 audioQueued = 0; // sample frames in `audio`
    bool videoEnded = false;
    bool audioEnded = false;
    bool videoLate = false; // no picture yet, and the sound's queue is at its hard bound

    // How far the sound has played, told by the audio thread.
    struct AudioClock {
        int serial = -1;
        double pts = 0;
        std::chrono::steady_clock::time_point stamp;
        bool running = false; // playing, and the output's position moves
        bool ended = false;   // every sample of the serial was written...
        double endPts = 0;    // ...up to this time
        bool drained = false; // ...and played
        qint64 played = 0;    // sample frames, as counted by `scope`
    } audioClock;

    // The kScopeValues mono sample values that end where the output has
    // played to (zeros where nothing played); the audio thread fills them.
    std::vector<float> scope;

    // The source's time line: [start, start + duration].
    double clampToTimeline(double t) const
    {
        const double end = duration > 0 ? startTime + duration : std::numeric_limits<double>::infinity();
        return t < startTime ? startTime : (t > end ? end : t);
    }

    // The last step of each thread of the session.
    void threadEnded()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            --threadsRunning;
        }
        changed.notify_all();
    }

    void clearQueues()
    {
        video.clear();
        audio.clear();
        audioQueued = 0;
        videoEnded = false;
        audioEnded = false;
        videoLate = false;
    }
};

inline qint64 MVPlayerSession::AudioChunk::frames() const
{
    return channels > 0 ? qint64(samples.size()) / channels : 0;
}
