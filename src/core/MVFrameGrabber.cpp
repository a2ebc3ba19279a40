#include "MVFrameGrabber.h"

#include "MVFrameOrientation.h"
#include "MVMediaInfo.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>

#include <chrono>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

struct Deadline {
    Clock::time_point end;
    bool passed() const { return Clock::now() >= end; }
};

int interruptWhenLate(void* opaque)
{
    return static_cast<const Deadline*>(opaque)->passed() ? 1 : 0;
}

// A picture whose packet is stamped this long before the wanted time cannot
// be the wanted one, even where the container stamps packets in decoding
// order: pictures are never reordered that far.
constexpr double kReorderMargin = 0.5;

// Everything one grab holds, freed on every way out.
struct GrabContext {
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* sws = nullptr;
    ~GrabContext()
    {
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
};

bool openDecoder(GrabContext& g, const AVStream* st, int threads)
{
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return false;
    g.decoder = avcodec_alloc_context3(codec);
    if (!g.decoder || avcodec_parameters_to_context(g.decoder, st->codecpar) < 0)
        return false;
    g.decoder->pkt_timebase = st->time_base;
    g.decoder->thread_count = threads;
    return avcodec_open2(g.decoder, codec, nullptr) >= 0;
}

// Where ffmpeg's command line puts the demuxer for "-ss": the position past
// the file's start, a little earlier when some stream reorders pictures and
// the format seeks by decoding time.
void seekLikeFfmpeg(AVFormatContext* ctx, int64_t target)
{
    int64_t seekTo = target;
    if (!(ctx->iformat->flags & AVFMT_SEEK_TO_PTS)) {
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            if (ctx->streams[i]->codecpar->video_delay) {
                seekTo -= 3 * AV_TIME_BASE / 23;
                break;
            }
        }
    }
    // A file that cannot seek is decoded from where it stands, as ffmpeg does.
    avformat_seek_file(ctx, -1, INT64_MIN, seekTo, seekTo, 0);
}

// The picture scaled to fit maxSide by maxSide (never enlarged), in RGB.
QImage toImage(GrabContext& g, const AVFrame* frame, const MVFrameOrientation& orientation, int maxSide,
               QImage::Format format)
{
    if (format != QImage::Format_RGB16)
        format = QImage::Format_RGB888;
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0)
        return {};
    QSize upright = orientation.swapsSize() ? QSize(frame->height, frame->width) : QSize(frame->width, frame->height);
    if (maxSide > 0 && (upright.width() > maxSide || upright.height() > maxSide))
        upright = upright.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const QSize stored = orientation.swapsSize() ? upright.transposed() : upright;
    const AVPixelFormat rgb = format == QImage::Format_RGB16 ? AV_PIX_FMT_RGB565 : AV_PIX_FMT_RGB24;
    g.sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), stored.width(),
                           stored.height(), rgb, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!g.sws)
        return {};
    const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    sws_setColorspaceDetails(g.sws, sws_getCoefficients(frame->colorspace), fullRange,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    QImage image(stored, format);
    if (image.isNull())
        return {};
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(g.sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return orientation.apply(image).convertToFormat(format);
}

} // namespace

QImage MVFrameGrabber::grabFrame(const QString& path, const Options& options)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (path.isEmpty() || ::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};

    Deadline deadline{Clock::now() + std::chrono::milliseconds(std::max(0, options.timeoutMs))};
    GrabContext g;
    g.format = avformat_alloc_context();
    g.packet = av_packet_alloc();
    g.frame = av_frame_alloc();
    if (!g.format || !g.packet || !g.frame)
        return {};
    g.format->interrupt_callback.callback = interruptWhenLate;
    g.format->interrupt_callback.opaque = &deadline;
    // A local file only: a playlist inside must not reach out anywhere else.
    AVDictionary* openOptions = nullptr;
    av_dict_set(&openOptions, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&g.format, native.constData(), nullptr, &openOptions);
    av_dict_free(&openOptions);
    if (opened < 0) {
        g.format = nullptr; // freed by the failed open
        return {};
    }
    if (avformat_find_stream_info(g.format, nullptr) < 0 || deadline.passed())
        return {};

    const int index = MVMediaInfo::convertedVideoStream(g.format);
    if (index < 0)
        return {};
    AVStream* st = g.format->streams[index];
    if (!openDecoder(g, st, std::max(0, options.decodeThreads)))
        return {};
    // The turn ffmpeg's command line gives the stored pictures before its
    // filters; matrices that are no right-angle turn count as upright.
    const MVFrameOrientation orientation = MVFrameOrientation::ofStream(st);

    const int64_t start = g.format->start_time != AV_NOPTS_VALUE ? g.format->start_time : 0;
    const int64_t target = start + std::llround(options.position * AV_TIME_BASE);
    seekLikeFfmpeg(g.format, target);
    for (unsigned i = 0; i < g.format->nb_streams; ++i)
        g.format->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    const int64_t wanted = av_rescale_q(target, AV_TIME_BASE_Q, st->time_base);
    const int64_t margin = av_rescale_q(std::llround(kReorderMargin * AV_TIME_BASE), AV_TIME_BASE_Q, st->time_base);
    const AVRational rate = av_guess_frame_rate(g.format, st, nullptr);
    // A picture without a time follows the one before it by a frame's length.
    const int64_t step = rate.num > 0 && rate.den > 0
        ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), st->time_base))
        : 1;
    int64_t lastTime = AV_NOPTS_VALUE;

    // Takes the decoder's pictures; answers whether the wanted one came.
    auto takePictures = [&]() -> bool {
        while (avcodec_receive_frame(g.decoder, g.frame) >= 0) {
            int64_t time = g.frame->best_effort_timestamp;
            if (time == AV_NOPTS_VALUE)
                time = lastTime == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : lastTime + step;
            if (time != AV_NOPTS_VALUE) {
                lastTime = time;
                if (time >= wanted)
                    return true;
            }
            av_frame_unref(g.frame);
        }
        return false;
    };

    bool found = false;
    bool ended = false;
    while (!found && !ended && !deadline.passed()) {
        const int read = av_read_frame(g.format, g.packet);
        if (read < 0) {
            ended = true;
            avcodec_send_packet(g.decoder, nullptr);
        } else if (g.packet->stream_index == index) {
            // Pictures no other picture refers to are left undecoded until
            // the wanted time comes near.
            const bool early = g.packet->pts != AV_NOPTS_VALUE && g.packet->pts < wanted - margin;
            g.decoder->skip_frame = early ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            avcodec_send_packet(g.decoder, g.packet);
        }
        av_packet_unref(g.packet);
        found = takePictures();
    }
    if (!found || deadline.passed())
        return {};
    return toImage(g, g.frame, orientation, options.maxSide, options.format);
}
