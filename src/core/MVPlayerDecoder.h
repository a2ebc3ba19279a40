#pragma once

#include "MVFrameScaler.h"
#include "MVPlayerInput.h"
#include "MVPlayerReadAhead.h"
#include "MVPlayerSession.h"
#include "MVSoundConverter.h"

#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// The body of a player's decoding thread: opens the file, then demuxes and
// decodes into the session's queues until the session is aborted, serving
// every seek accurately (back to a key frame, then decode and drop up to the
// target). Made, run and destroyed on that thread, so every FFmpeg context
// is freed before the thread ends.
class MVPlayerDecoder {
public:
    explicit MVPlayerDecoder(std::shared_ptr<MVPlayerSession> session);
    ~MVPlayerDecoder();
    void run();

    MVPlayerDecoder(const MVPlayerDecoder&) = delete;
    MVPlayerDecoder& operator=(const MVPlayerDecoder&) = delete;

private:
    bool open(QString* error);
    void startSerial(int serial, double target);
    bool canDecodeOnTo(double target) const;
    void seekBefore(double seconds);
    bool restWhilePaused();
    enum class Work { None, Read, DecodeAudio, DecodeVideo, Finish };
    Work waitForWork();
    void decodeVideoPacket();
    void pickThreadsForPlayback();
    qint64 soundHardBound() const; // sample frames
    bool soundAtHardBound() const;
    bool mayFindEarlierPictures(double firstPts) const;
    void drainVideo();
    void waitForRequest();
    void decode(AVCodecContext* decoder, const AVPacket* packet);
    void onVideoFrame(AVFrame* frame);
    void onAudioFrame(AVFrame* frame);
    void hold(AVFrame* frame, double pts);
    bool finishStreams(); // false when it seeks back instead
    // The picture for the queue: scaled to the drawn size, with the whole
    // picture kept beside it when scaled.
    MVPlayerSession::VideoFrame picture(const AVFrame* frame, double pts, double duration);
    bool pushVideo(MVPlayerSession::VideoFrame frame);
    bool pushAudio(MVPlayerSession::AudioChunk chunk);
    bool isCurrent() const;
    void wakeMain();

    std::shared_ptr<MVPlayerSession> m_session;
    MVFrameScaler m_scaler;
    MVPlayerInput m_in;
    MVSoundConverter m_sound;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    AVFrame* m_held = nullptr; // the latest picture out of the decoder: what shows when no later one comes

    MVPlayerReadAhead m_read;
    // The picture queue is being filled, up to m_videoHigh pictures.
    bool m_videoRefill = true;
    size_t m_videoHigh = MVPlayerSession::kVideoFrames;

    // The serial being served.
    int m_serial = -1;
    double m_target = 0;
    double m_seekPoint = 0;    // where the demuxer was sent
    bool m_sought = false;     // the demuxer was moved for this serial
    bool m_firstPicture = true;
    bool m_videoTaken = false; // a picture of this serial went to the queue
    bool m_audioTaken = false;
    bool m_atEnd = false;
    double m_nextVideoPts = 0;
    double m_nextAudioPts = 0;
    double m_audioFloor = 0;   // sound before this is not given (again)
    double m_heldPts = 0;
    double m_heldDuration = 0;
    int m_retries = 0;
    bool m_reseek = false;
    bool m_videoDrained = false; // the decoder gave up what it held: no more pictures came
    bool m_soundRead = false;    // sound was decoded since reading began
    double m_skipEnd = -1e300;   // end of the latest packet whose unreferenced picture may have been skipped
    bool m_rested = false;       // the pause after this serial's first picture is over
};
