#include "MVPlayerDecoder.h"

#include "MVFullFrame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

// Sound this far past the last video packet means the video stream stopped.
constexpr double kVideoGapSeconds = 3.0;
// While no picture waits, sound may queue up to the hard bound: at least
// MVPlayerSession::kAudioHardSeconds, enough for the pictures the video
// decoder holds back (its frame threads and its reordering) and a few more,
// at most this.
constexpr double kAudioMostSeconds = 20.0;
constexpr int kHeldBackSpare = 4;
// A seek this far before the start reaches a file's first packets.
constexpr double kRewindSeconds = 3600.0;
// Packets read ahead of the decoders: a few seconds or a few megabytes, and
// at most this many bytes even while a stream starves.
constexpr double kPacketSeconds = 2.0;
constexpr int64_t kPacketBytes = 8 << 20;
constexpr int64_t kPacketHardBytes = 64 << 20;
// Paused on a picture just sought, the decoder waits this long before it
// decodes the pictures after it: the user may well seek again at once (a
// slider being dragged), and work in flight makes that seek wait.
constexpr auto kPausedRest = std::chrono::milliseconds(300);

double seconds(int64_t value, AVRational base)
{
    return double(value) * av_q2d(base);
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

MVPlayerDecoder::MVPlayerDecoder(std::shared_ptr<MVPlayerSession> session)
    : m_session(std::move(session))
{
}

MVPlayerDecoder::~MVPlayerDecoder()
{
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    av_frame_free(&m_held);
}

bool MVPlayerDecoder::open(QString* error)
{
    if (!m_in.open(m_session->path, &m_session->abort, error))
        return false;
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    m_held = av_frame_alloc();
    if (!m_packet || !m_frame || !m_held) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    if (m_in.audio)
        m_sound.setOutputFor(m_in.audio);
    return true;
}

void MVPlayerDecoder::run()
{
    QString error;
    const bool ok = open(&error);
    {
        std::lock_guard<std::mutex> lock(m_session->lock);
        MVPlayerSession& s = *m_session;
        s.openState = ok ? MVPlayerSession::Opened : MVPlayerSession::Failed;
        s.openError = error;
        if (ok) {
            s.hasVideo = m_in.video != nullptr;
            s.hasAudio = m_in.audio != nullptr;
            s.startTime = m_in.startTime;
            s.duration = m_in.format->duration != AV_NOPTS_VALUE ? double(m_in.format->duration) / AV_TIME_BASE : 0.0;
            s.sampleRate = m_sound.outRate();
            s.channels = m_sound.outChannels();
        }
    }
    m_session->changed.notify_all();
    if (!ok)
        return;

    while (!m_session->abort) {
        int serial = 0;
        double target = 0;
        {
            std::lock_guard<std::mutex> lock(m_session->lock);
            serial = m_session->serial;
            target = m_session->clampToTimeline(m_session->target);
        }
        if (serial != m_serial) {
            startSerial(serial, target);
            continue;
        }
        if (m_reseek) {
            // The key frame we landed on lies after the target: go further
            // back; from the start, to the file's first packets.
            m_reseek = false;
            ++m_retries;
            seekBefore(m_seekPoint > m_in.startTime + 1e-6
                           ? std::max(m_in.startTime, m_seekPoint - double(1 << (m_retries - 1)))
                           : m_in.startTime - kRewindSeconds);
            continue;
        }
        if (m_atEnd) {
            waitForRequest();
            continue;
        }
        if (restWhilePaused())
            continue;
        // The video stream has stopped while the sound goes on (or the sound
        // piled up to its hard bound with no picture): what the decoder still
        // holds comes out now, not at the end of the file, and when no
        // picture reached the target, the last one before it is the one
        // showing.
        const bool videoStopped = m_in.video && m_soundRead && !m_videoDrained && m_read.video.empty()
            && m_nextAudioPts > m_read.videoEnd + kVideoGapSeconds;
        if (videoStopped || (m_in.video && !m_videoTaken && soundAtHardBound())) {
            if (!m_videoDrained)
                drainVideo();
            if (!m_videoTaken && m_held->buf[0] && pushVideo(picture(m_held, m_heldPts, m_heldDuration)))
                m_videoTaken = true;
            av_frame_unref(m_held);
        }
        switch (waitForWork()) {
        case Work::Read:
            m_read.readOne(m_in.format, m_in.videoIndex, m_in.audioIndex, m_packet);
            break;
        case Work::DecodeAudio:
            if (m_read.audio.pop(m_packet))
                decode(m_in.audio, m_packet);
            av_packet_unref(m_packet);
            break;
        case Work::DecodeVideo:
            if (m_read.video.pop(m_packet))
                decodeVideoPacket();
            av_packet_unref(m_packet);
            break;
        case Work::Finish:
            m_atEnd = finishStreams();
            break;
        case Work::None:
            break;
        }
    }
}

void MVPlayerDecoder::decodeVideoPacket()
{
    if (m_videoTaken && (m_packet->flags & AV_PKT_FLAG_KEY))
        pickThreadsForPlayback();
    const AVRational base = m_in.format->streams[m_in.videoIndex]->time_base;
    m_videoDrained = false;
    // On the way to a target, pictures that no other picture refers to
    // need not be decoded at all.
    const bool early = !m_videoTaken && m_packet->pts != AV_NOPTS_VALUE
        && seconds(m_packet->pts, base) + 2 * m_in.frameStep <= m_target;
    m_in.video->skip_frame = early ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    if (early)
        m_skipEnd = std::max(m_skipEnd, seconds(m_packet->pts, base) + 2 * m_in.frameStep);
    // On one thread, the thread's own CPU time is what the pictures cost.
    const bool measured = m_videoTaken && m_in.videoThreads == 1;
    const double before = measured ? threadCpuSeconds() : 0.0;
    decode(m_in.video, m_packet);
    if (measured)
        m_in.threadRule.noteOneThread(threadCpuSeconds() - before, m_in.frameStep);
}

// Playing on from a key packet, the decoder moves to the threads that suit
// playback, where a fresh decoder gives the same pictures: what the old one
// holds comes out first.
void MVPlayerDecoder::pickThreadsForPlayback()
{
    const int wanted = m_in.threadRule.forPlayback();
    if (wanted == m_in.videoThreads)
        return;
    {
        std::lock_guard<std::mutex> lock(m_session->lock);
        if (m_session->paused)
            return; // the user may seek on: many threads reach a picture sooner
    }
    if (!MVDecodeThreads::cleanStart(*m_packet, m_read.video))
        return;
    decode(m_in.video, nullptr);
    m_in.reopenVideo(wanted);
}

void MVPlayerDecoder::startSerial(int serial, double target)
{
    const bool fresh = m_serial < 0 && target <= m_in.startTime + 1e-6;
    const bool onTheWay = canDecodeOnTo(target);
    m_serial = serial;
    m_target = target;
    m_videoTaken = false;
    m_audioTaken = false;
    m_audioFloor = target;
    m_rested = false;
    if (onTheWay) {
        // The decoder goes on from where it is; pictures and sound before the
        // target are dropped as after a seek, and the latest picture out of
        // it stands in should none come before the end.
        m_firstPicture = false;
        return;
    }
    m_atEnd = false;
    m_retries = 0;
    m_reseek = false;
    m_videoDrained = false;
    m_read.videoEnd = target;
    m_read.audioEnd = target;
    m_soundRead = false;
    m_nextVideoPts = target;
    m_nextAudioPts = target;
    if (fresh) {
        // Nothing read yet and the target is the start: no need to move.
        m_sought = false;
        m_firstPicture = true;
        return;
    }
    seekBefore(target);
}

// A target ahead of everything the decoder has given out or skipped, whose
// key frame has been read already: decoding on reaches it sooner than a seek
// back to that key frame, and gives the same pictures. (Scrubbing forward,
// and a seek that comes while the one before is still on its way.)
bool MVPlayerDecoder::canDecodeOnTo(double target) const
{
    if (!m_in.video || m_serial < 0 || m_atEnd || m_reseek || m_videoDrained || m_read.lastVideoDts == INT64_MIN)
        return false;
    if (target < m_nextVideoPts - 1e-6 || target < m_skipEnd - 1e-6)
        return false;
    if (m_in.audio && target < m_nextAudioPts - 1e-6)
        return false; // sound from the target on was queued for the old target and is gone
    AVStream* st = m_in.format->streams[m_in.videoIndex];
    const double ticks = target / av_q2d(st->time_base);
    if (!(std::fabs(ticks) < 9e18))
        return false;
    const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(st, std::llround(ticks), AVSEEK_FLAG_BACKWARD);
    return key && key->timestamp <= m_read.lastVideoDts;
}

// Paused on a picture just sought, the pictures after it wait a moment (see
// kPausedRest); a play command or another seek ends the wait.
bool MVPlayerDecoder::restWhilePaused()
{
    if (!m_in.video || !m_videoTaken || m_rested)
        return false;
    m_rested = true;
    std::unique_lock<std::mutex> lock(m_session->lock);
    MVPlayerSession& s = *m_session;
    if (!s.paused)
        return false;
    s.changed.wait_for(lock, kPausedRest, [&] { return s.abort || s.serial != m_serial || !s.paused; });
    return true;
}

// Before the start, `at` stands for the file's first packets.
void MVPlayerDecoder::seekBefore(double at)
{
    const int64_t ts = std::llround(at * AV_TIME_BASE);
    if (av_seek_frame(m_in.format, -1, ts, AVSEEK_FLAG_BACKWARD) < 0)
        avformat_seek_file(m_in.format, -1, INT64_MIN, ts, INT64_MAX, 0);
    // Reaching the target decodes pictures nobody sees: on many threads.
    if (m_in.video && (m_in.videoThreads == MVDecodeThreads::kMany || !m_in.reopenVideo(MVDecodeThreads::kMany)))
        avcodec_flush_buffers(m_in.video);
    if (m_in.audio)
        avcodec_flush_buffers(m_in.audio);
    m_sound.reset();
    av_frame_unref(m_held);
    m_seekPoint = at;
    m_sought = true;
    m_soundRead = false;
    m_videoDrained = false;
    m_read.restartAt(at);
    m_skipEnd = -1e300;
    m_firstPicture = true;
    m_atEnd = false;
    if (m_audioTaken) {
        // Sound already queued for this serial is not given twice.
        m_audioFloor = m_nextAudioPts;
        m_audioTaken = false;
    }
}

// The first picture out after a seek lies past the target: a seek further
// back may bring the picture at the target. From the start too, unless the
// picture is the video's first: an edit list may hide, before the start, the
// key picture that the first pictures shown are decoded from, while the
// demuxer's seek to the start lands on a later key picture. Once at the
// file's first packets, there is nothing further back.
bool MVPlayerDecoder::mayFindEarlierPictures(double firstPts) const
{
    if (m_seekPoint > m_in.startTime + 1e-6)
        return true;
    return m_seekPoint > m_in.startTime - kRewindSeconds / 2 && firstPts > m_in.videoStart + 1e-3;
}

bool MVPlayerDecoder::isCurrent() const
{
    std::lock_guard<std::mutex> lock(m_session->lock);
    return m_session->serial == m_serial && !m_session->abort;
}

void MVPlayerDecoder::drainVideo()
{
    m_videoDrained = true;
    decode(m_in.video, nullptr);
    avcodec_flush_buffers(m_in.video);
    m_reseek = false;
}

qint64 MVPlayerDecoder::soundHardBound() const
{
    double seconds = MVPlayerSession::kAudioHardSeconds;
    if (const AVCodecContext* v = m_in.video) {
        // A picture a second on eight frame threads holds back eight seconds.
        const int threadsHeld = (v->active_thread_type & FF_THREAD_FRAME) ? std::max(0, v->thread_count - 1) : 0;
        const double heldBack = double(threadsHeld + std::max(0, v->has_b_frames) + kHeldBackSpare) * m_in.frameStep;
        seconds = std::clamp(heldBack, MVPlayerSession::kAudioHardSeconds, kAudioMostSeconds);
    }
    return qint64(seconds * m_sound.outRate());
}

bool MVPlayerDecoder::soundAtHardBound() const
{
    const qint64 bound = soundHardBound();
    std::lock_guard<std::mutex> lock(m_session->lock);
    return m_in.audio && m_session->audioQueued >= bound;
}

// What the thread does next: decode where a queue of decoded data has room
// (the sound first: it is cheap and must never run dry), read where a stream
// has nothing left to decode, or wait. Reading stops at a few seconds or a
// few megabytes of packets, unless a stream with room starves (an
// interleaving with long runs of one stream); sound whose packets stopped
// long before the pictures' does not count as starving. A hard bound on the
// bytes holds in any case.
MVPlayerDecoder::Work MVPlayerDecoder::waitForWork()
{
    const qint64 hardBound = soundHardBound();
    std::unique_lock<std::mutex> lock(m_session->lock);
    MVPlayerSession& s = *m_session;
    for (;;) {
        if (s.abort || s.serial != m_serial)
            return Work::None;
        const size_t queued = s.video.size();
        const size_t high = s.paused ? MVPlayerSession::kVideoFrames : m_videoHigh;
        if (queued >= high)
            m_videoRefill = false;
        else if (queued <= MVPlayerSession::kVideoRefillAt)
            m_videoRefill = true;
        const bool videoRoom = m_in.video && m_videoRefill && queued < high;
        // While no picture waits, sound may pile up to the hard bound: a
        // paused seek must reach its picture, and playback its next one,
        // whatever the interleaving. Past the hard bound the picture is late
        // (a video stream that stopped): the player then goes on without it.
        const bool videoStarving = m_in.video && s.video.empty() && !m_videoDrained;
        const bool hardFull = m_in.audio && s.audioQueued >= hardBound;
        const bool audioRoom = m_in.audio && !hardFull
            && (s.audioQueued < qint64(MVPlayerSession::kAudioSeconds * m_sound.outRate()) || videoStarving);
        if (audioRoom && !m_read.audio.empty())
            return Work::DecodeAudio;
        if (videoRoom && !m_read.video.empty())
            return Work::DecodeVideo;
        if (m_read.ended) {
            if (m_read.audio.empty() && m_read.video.empty())
                return Work::Finish;
        } else {
            const int64_t bytes = m_read.video.bytes() + m_read.audio.bytes();
            const bool audioStarves = audioRoom && m_read.audio.empty()
                && (!m_in.video || m_read.videoEnd < m_read.audioEnd + kVideoGapSeconds);
            const bool videoStarves = videoRoom && m_read.video.empty();
            const bool underBound = bytes < kPacketBytes
                && std::max(m_read.video.seconds(), m_read.audio.seconds()) < kPacketSeconds;
            if (bytes < kPacketHardBytes && (underBound || audioStarves || videoStarves))
                return Work::Read;
        }
        if (hardFull && m_in.video && !m_videoTaken && !s.videoLate) {
            s.videoLate = true;
            s.changed.notify_all();
            lock.unlock();
            wakeMain();
            lock.lock();
            continue;
        }
        s.changed.wait(lock);
    }
}

void MVPlayerDecoder::waitForRequest()
{
    std::unique_lock<std::mutex> lock(m_session->lock);
    m_session->changed.wait(lock, [this] { return m_session->abort || m_session->serial != m_serial; });
}

void MVPlayerDecoder::decode(AVCodecContext* decoder, const AVPacket* packet)
{
    for (;;) {
        const int sent = avcodec_send_packet(decoder, packet);
        bool again = sent == AVERROR(EAGAIN);
        while (avcodec_receive_frame(decoder, m_frame) >= 0) {
            if (decoder == m_in.video)
                onVideoFrame(m_frame);
            else
                onAudioFrame(m_frame);
            av_frame_unref(m_frame);
            if (m_reseek)
                return;
        }
        if (!again)
            return;
    }
}

// A picture shows from its own time up to the next picture's (for the last
// one, the frame rate's interval), whatever its packet's duration says: some
// files give every packet one tick. So on the way to a target, a picture
// before it is held until the next one tells whether it covers the target.
void MVPlayerDecoder::onVideoFrame(AVFrame* frame)
{
    const AVRational base = m_in.format->streams[m_in.videoIndex]->time_base;
    const double pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? seconds(frame->best_effort_timestamp, base)
                                                                      : m_nextVideoPts;
    m_nextVideoPts = pts + m_in.frameStep;
    if (!m_videoTaken) {
        const bool first = m_firstPicture;
        m_firstPicture = false;
        if (first && m_sought && pts > m_target + 1e-3 && m_retries < 4 && mayFindEarlierPictures(pts)) {
            m_reseek = true;
            return;
        }
        if (pts < m_target - 1e-6) {
            hold(frame, pts);
            return; // not there yet, or this is the one: the next picture tells
        }
        if (pts > m_target + 1e-6 && m_held->buf[0] && m_heldPts < pts && isCurrent()
            && pushVideo(picture(m_held, m_heldPts, pts - m_heldPts)))
            m_videoTaken = true; // the picture before covers the target
    }
    // Kept in case the file ends before the target (or before the next one).
    hold(frame, pts);
    if (!isCurrent())
        return;
    if (pushVideo(picture(frame, pts, m_in.frameStep)))
        m_videoTaken = true;
}

void MVPlayerDecoder::hold(AVFrame* frame, double pts)
{
    av_frame_unref(m_held);
    av_frame_ref(m_held, frame);
    m_heldPts = pts;
    m_heldDuration = m_in.frameStep;
}

void MVPlayerDecoder::onAudioFrame(AVFrame* frame)
{
    if (!m_sound.prepare(frame))
        return;

    const AVRational base = m_in.format->streams[m_in.audioIndex]->time_base;
    double pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? seconds(frame->best_effort_timestamp, base)
                                                                : m_nextAudioPts;
    m_nextAudioPts = pts + double(frame->nb_samples) / frame->sample_rate;
    m_soundRead = true;

    MVPlayerSession::AudioChunk chunk;
    chunk.channels = m_sound.outChannels();
    const int got = m_sound.convert(frame, chunk.samples);
    if (got <= 0)
        return;

    if (!m_audioTaken) {
        // Sound before the target (or already given) is dropped, to the sample.
        const double end = pts + double(got) / m_sound.outRate();
        if (end <= m_audioFloor + 1e-6)
            return;
        if (pts < m_audioFloor - 1e-3) {
            const qint64 skip = std::min<qint64>(got, std::llround((m_audioFloor - pts) * m_sound.outRate()));
            chunk.samples.erase(chunk.samples.begin(), chunk.samples.begin() + skip * m_sound.outChannels());
            pts = m_audioFloor;
        }
    }
    chunk.pts = pts;
    if (chunk.frames() > 0 && pushAudio(std::move(chunk)))
        m_audioTaken = true;
}

bool MVPlayerDecoder::finishStreams()
{
    if (m_in.video) {
        decode(m_in.video, nullptr);
        avcodec_flush_buffers(m_in.video);
    }
    if (m_in.audio) {
        decode(m_in.audio, nullptr);
        avcodec_flush_buffers(m_in.audio);
    }
    // The first picture out lies past the target (see onVideoFrame), or the
    // demuxer was sent past every picture (a file without an index may land
    // at its end): go further back.
    const bool pastTarget = m_reseek;
    m_reseek = false;
    if (m_in.video && !m_videoTaken && !m_held->buf[0] && m_sought && m_retries < 4
        && (pastTarget || m_seekPoint > m_in.startTime + 1e-6)) {
        m_reseek = true;
        return false;
    }
    // A target past the last picture shows the last picture.
    if (m_in.video && !m_videoTaken && m_held->buf[0] && isCurrent()
        && pushVideo(picture(m_held, m_heldPts, m_heldDuration)))
        m_videoTaken = true;
    av_frame_unref(m_held);
    {
        std::lock_guard<std::mutex> lock(m_session->lock);
        if (m_session->serial == m_serial) {
            m_session->videoEnded = true;
            m_session->audioEnded = true;
        }
    }
    m_session->changed.notify_all();
    wakeMain();
    return true;
}

MVPlayerSession::VideoFrame MVPlayerDecoder::picture(const AVFrame* frame, double pts, double duration)
{
    const uint64_t packed = m_session->drawSize.load();
    const QSize box(int(packed >> 32), int(packed & 0xffffffffu));
    bool paused = false;
    {
        std::lock_guard<std::mutex> lock(m_session->lock);
        paused = m_session->paused;
    }
    MVPlayerSession::VideoFrame out;
    out.image = m_scaler.convert(frame, m_in.orientation, box,
                                 paused ? MVFrameScaler::Filter::Fine : MVFrameScaler::Filter::Fast);
    out.pts = pts;
    out.duration = duration;
    const QSize stored(frame->width, frame->height);
    qint64 bytes = out.image.sizeInBytes();
    if (!out.image.isNull() && MVFrameScaler::scaledSize(stored, box, m_in.orientation) != stored) {
        out.full = MVFullFrame::wrap(frame, m_in.orientation);
        bytes += std::max(0, av_image_get_buffer_size(AVPixelFormat(frame->format), frame->width, frame->height, 1));
    }
    if (bytes > 0)
        m_videoHigh = size_t(std::clamp<qint64>(MVPlayerSession::kVideoBytes / bytes,
                                                qint64(MVPlayerSession::kVideoFrames),
                                                qint64(MVPlayerSession::kVideoFramesMost)));
    return out;
}

bool MVPlayerDecoder::pushVideo(MVPlayerSession::VideoFrame frame)
{
    if (frame.image.isNull())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_session->lock);
        if (m_session->serial != m_serial)
            return false;
        m_session->video.push_back(std::move(frame));
    }
    m_session->changed.notify_all();
    if (!m_videoTaken)
        wakeMain();
    return true;
}

bool MVPlayerDecoder::pushAudio(MVPlayerSession::AudioChunk chunk)
{
    {
        std::lock_guard<std::mutex> lock(m_session->lock);
        if (m_session->serial != m_serial)
            return false;
        m_session->audioQueued += chunk.frames();
        m_session->audio.push_back(std::move(chunk));
    }
    m_session->changed.notify_all();
    if (!m_in.video && !m_audioTaken)
        wakeMain();
    return true;
}

void MVPlayerDecoder::wakeMain()
{
    if (m_session->wake)
        m_session->wake();
}
