/*
 * Opens a media file on the decoding thread and fills in the MVPlayerInput fields. It checks that
 * the path names a regular file, opens the demuxer with an interrupt tied to the abort flag, and
 * probes the streams under a pixel cap. It then chooses the video stream and the best sound stream
 * and opens a decoder for each. Streams not chosen are discarded so the demuxer skips them, and
 * start times are read last. The destructor frees both decoders and the demuxer.
 */
#include "MVPlayerInput.h"

#include "MVMediaLimits.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace {

// FFmpeg polls this during blocking opens and reads; returning 1 makes that call fail at once.
int interruptWhenAborted(void* opaque)
{
    return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

// The video stream the probe reports: the largest picture, the default
// stream first among equals; cover art is not video.
int pickVideo(const AVFormatContext* ctx)
{
    int best = -1;
    int64_t bestScore = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        // Doubling the area and adding 1 for the default flag lets the flag break ties only. For
        // example, two 1920x1080 streams score 4147200 and 4147201, while any larger picture still
        // wins.
        const int64_t score = int64_t(st->codecpar->width) * st->codecpar->height * 2
            + ((st->disposition & AV_DISPOSITION_DEFAULT) ? 1 : 0);
        if (score > bestScore) {
            bestScore = score;
            best = int(i);
        }
    }
    return best;
}

} // namespace

MVPlayerInput::~MVPlayerInput()
{
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
}

bool MVPlayerInput::openDecoder(int index, AVCodecContext** decoder, int threads)
{
    const AVStream* st = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return false;
    if (avcodec_parameters_to_context(ctx, st->codecpar) < 0) {
        avcodec_free_context(&ctx);
        return false;
    }
    // Packets carry times in the stream's time base, so the decoder needs that base to stamp the
    // frames it outputs.
    ctx->pkt_timebase = st->time_base;
    ctx->thread_count = threads;
    ctx->max_pixels = MVMediaLimits::kMaxPicturePixels;
    pictures.serve(ctx); // video only
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return false;
    }
    *decoder = ctx;
    return true;
}

bool MVPlayerInput::reopenVideo(int threads)
{
    if (!video)
        return false;
    AVCodecContext* fresh = nullptr;
    // The old decoder is freed only once the new one has opened. On failure it is flushed and
    // kept, and videoThreads is left unchanged.
    if (!openDecoder(videoIndex, &fresh, threads)) {
        avcodec_flush_buffers(video);
        return false;
    }
    avcodec_free_context(&video);
    video = fresh;
    videoThreads = threads;
    return true;
}

bool MVPlayerInput::open(const QByteArray& path, std::atomic<bool>* abort, QString* error)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        *error = QStringLiteral("the file does not exist or cannot be read");
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = QStringLiteral("not a regular file");
        return false;
    }
    format = avformat_alloc_context();
    if (!format) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    // A stop must not wait for a slow open or read.
    format->interrupt_callback.callback = interruptWhenAborted;
    format->interrupt_callback.opaque = abort;
    if (avformat_open_input(&format, path.constData(), nullptr, nullptr) < 0) {
        format = nullptr; // freed by the failed open
        *error = QStringLiteral("cannot be opened as media");
        return false;
    }
    // Pictures larger than any video are not decoded, not even to learn
    // their format: that alone can take the machine for seconds.
    std::vector<std::pair<int, int>> stated;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        stated.emplace_back(format->streams[i]->codecpar->width, format->streams[i]->codecpar->height);
    std::vector<AVDictionary*> options(format->nb_streams, nullptr);
    for (AVDictionary*& streamOptions : options)
        av_dict_set_int(&streamOptions, "max_pixels", MVMediaLimits::kMaxPicturePixels, 0);
    // There is one option set per stream, and nullptr is passed when the file has no streams.
    const int found = avformat_find_stream_info(format, options.empty() ? nullptr : options.data());
    for (AVDictionary*& streamOptions : options)
        av_dict_free(&streamOptions);
    // An abort during the probe counts as a failure even if the probe itself returned success.
    if (found < 0 || *abort) {
        *error = QStringLiteral("cannot be read as media");
        return false;
    }

    const int picked = pickVideo(format);
    if (picked >= 0) {
        // A refused decoding may have cleared the size the header stated.
        const AVCodecParameters* par = format->streams[picked]->codecpar;
        const auto [statedWidth, statedHeight] =
            size_t(picked) < stated.size() ? stated[size_t(picked)] : std::pair<int, int>(0, 0);
        if (!MVMediaLimits::pictureWithinBounds(par->width, par->height)
            || !MVMediaLimits::pictureWithinBounds(statedWidth, statedHeight)) {
            *error = QStringLiteral("its pictures are larger than any video");
            return false;
        }
        const AVRational rate = av_guess_frame_rate(format, format->streams[picked], nullptr);
        // For example, a rate of 25/1 gives a step of 0.04 s. An unusable rate keeps the current
        // frameStep.
        const double step = rate.num > 0 && rate.den > 0 ? 1.0 / av_q2d(rate) : frameStep;
        // Light streams start on one thread: the first picture is the first
        // one decoded, and a seek opens the decoder on many (see MVDecodeThreads).
        threadRule = MVDecodeThreads(par->width, par->height, step);
        videoThreads = threadRule.forPlayback();
        // If this decoder fails to open, videoIndex stays -1 and the file can still play as sound
        // only.
        if (openDecoder(picked, &video, videoThreads)) {
            videoIndex = picked;
            frameStep = step;
            orientation = MVFrameOrientation::ofStream(format->streams[picked]);
        }
    }
    // Sound at a rate no codec uses is a broken header: it is not played.
    const int sound = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (sound >= 0 && MVMediaLimits::sampleRateWithinBounds(format->streams[sound]->codecpar->sample_rate)
        && openDecoder(sound, &audio, MVDecodeThreads::kMany))
        audioIndex = sound;
    if (videoIndex < 0 && audioIndex < 0) {
        *error = QStringLiteral("holds neither audio nor video that can be decoded");
        return false;
    }
    // Discarded streams are dropped inside the demuxer, so av_read_frame does not return their
    // packets.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != videoIndex && int(i) != audioIndex)
            format->streams[i]->discard = AVDISCARD_ALL;

    // The container's start_time is in AV_TIME_BASE units (microseconds).
    startTime = format->start_time != AV_NOPTS_VALUE ? double(format->start_time) / AV_TIME_BASE : 0.0;
    videoStart = startTime;
    if (videoIndex >= 0) {
        const AVStream* st = format->streams[videoIndex];
        if (st->start_time != AV_NOPTS_VALUE)
            videoStart = std::max(startTime, double(st->start_time) * av_q2d(st->time_base));
    }
    return true;
}
