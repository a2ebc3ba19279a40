#pragma once

#include "MVPlayerSession.h"

#include <functional>
#include <memory>

class MVAudioOutput;

// The body of a player's audio thread: takes the decoded sound of the
// current serial once its clock has started, applies the volume, writes it
// to the output and tells the session how far the output has played. Gaps in
// the sound become silence and overlaps are cut, so that the output's
// position maps straight onto the source's time line.
class MVPlayerAudio {
public:
    using OutputFactory = std::function<std::unique_ptr<MVAudioOutput>()>;

    MVPlayerAudio(std::shared_ptr<MVPlayerSession> session, OutputFactory factory);
    ~MVPlayerAudio();
    void run();

    MVPlayerAudio(const MVPlayerAudio&) = delete;
    MVPlayerAudio& operator=(const MVPlayerAudio&) = delete;

private:
    bool openOutput();
    void loop();
    // Writes from the current chunk (or the pending silence); answers the
    // sample frames the output took.
    qint64 writeSome();
    void keepScope(const float* samples, qint64 frames, bool silent);
    void publishScope(qint64 played);
    void publish();
    void resumeAfterDry();

    std::shared_ptr<MVPlayerSession> m_session;
    OutputFactory m_factory;
    std::unique_ptr<MVAudioOutput> m_output;
    int m_rate = 0;
    int m_channels = 0;

    int m_serial = -1;
    bool m_started = false;    // writing for this serial has begun
    double m_segmentPts = 0;   // the source time of output position m_segmentFrames
    qint64 m_segmentFrames = 0;
    qint64 m_written = 0;      // output position after the last sample written
    double m_expectedPts = 0;  // source time of the next sample to write
    MVPlayerSession::AudioChunk m_chunk;
    qint64 m_chunkOffset = 0;  // sample frames of m_chunk already written
    bool m_haveChunk = false;
    qint64 m_silence = 0;      // sample frames of silence due before m_chunk
    bool m_ended = false;      // the serial's last sample is written
    qint64 m_endFrames = 0;    // output position after it
    double m_endPts = 0;
    qint64 m_lastPlayed = -1;  // to tell a moving output from a stuck one
    std::chrono::steady_clock::time_point m_movedAt;
    bool m_wrote = false;      // sound of this serial went out
    bool m_dry = false;        // ...and the output has played all of it...
    std::chrono::steady_clock::time_point m_dryAt; // ...since then
    std::vector<float> m_scratch;
    std::vector<float> m_ring; // mono values written, for the audio view
    qint64 m_ringEnd = 0;      // output position after the last of them
};
