#include "MVMediaInfo.h"

#include <QElapsedTimer>
#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <memory>

void FFMpegInit()
{
    // Probing reports its failures itself; keep the libraries quiet.
    av_log_set_level(AV_LOG_FATAL);
}

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

QString avErrorText(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

int interruptWhenLate(void* opaque)
{
    return static_cast<QElapsedTimer*>(opaque)->hasExpired(MVMediaInfo::kProbeTimeoutMs) ? 1 : 0;
}

double seconds(int64_t value, AVRational base)
{
    return value == AV_NOPTS_VALUE ? 0.0 : value * av_q2d(base);
}

double rate(AVRational r)
{
    return (r.num > 0 && r.den > 0) ? av_q2d(r) : 0.0;
}

bool isRealVideo(const AVStream* st)
{
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
        && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)
        && st->codecpar->width > 0 && st->codecpar->height > 0;
}

// The video stream ffmpeg would convert: the largest real picture.
const AVStream* pickVideo(const AVFormatContext* ctx)
{
    const AVStream* best = nullptr;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (!isRealVideo(st))
            continue;
        const int64_t area = int64_t(st->codecpar->width) * st->codecpar->height;
        if (!best || area > int64_t(best->codecpar->width) * best->codecpar->height)
            best = st;
    }
    return best;
}

const AVStream* pickAudio(AVFormatContext* ctx)
{
    const int index = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    return index >= 0 ? ctx->streams[index] : nullptr;
}

double streamDuration(const AVStream* st, double fallback)
{
    return st->duration != AV_NOPTS_VALUE ? seconds(st->duration, st->time_base) : fallback;
}

QMap<QString, QString> dictionary(const AVDictionary* dict)
{
    QMap<QString, QString> map;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(dict, "", entry, AV_DICT_IGNORE_SUFFIX)))
        map.insert(QString::fromUtf8(entry->key), QString::fromUtf8(entry->value));
    return map;
}

void fillVideo(MVMediaInfoItem::Facts& f, AVFormatContext* ctx, const AVStream* st)
{
    const AVCodecParameters* par = st->codecpar;
    f.eumMediaType = 0;
    f.pixWidth = par->width;
    f.pixHeight = par->height;
    f.videoCodecName = QString::fromUtf8(avcodec_get_name(par->codec_id));
    if (const char* name = av_get_pix_fmt_name(AVPixelFormat(par->format)))
        f.pixfmtName = QString::fromUtf8(name);
    f.videoDuration = streamDuration(st, f.duration);
    f.videoFps = rate(av_guess_frame_rate(ctx, const_cast<AVStream*>(st), nullptr));

    const AVRational sar = av_guess_sample_aspect_ratio(ctx, const_cast<AVStream*>(st), nullptr);
    if (sar.num > 0 && sar.den > 0) {
        f.sample_aspect_ratio = {sar.num, sar.den};
        AVRational dar;
        av_reduce(&dar.num, &dar.den, int64_t(par->width) * sar.num, int64_t(par->height) * sar.den,
                  1024 * 1024);
        f.display_aspect_ratio = {dar.num, dar.den};
    }
    f.videoBitrate = double(par->bit_rate);
}

void fillAudio(MVMediaInfoItem::Facts& f, const AVStream* st)
{
    const AVCodecParameters* par = st->codecpar;
    f.audioCodecName = QString::fromUtf8(avcodec_get_name(par->codec_id));
    f.audioChannels = par->ch_layout.nb_channels;
    f.audioSamplerate = par->sample_rate;
    if (const char* name = av_get_sample_fmt_name(AVSampleFormat(par->format)))
        f.audioSampleFmt = QString::fromUtf8(name);
    f.audioDuration = streamDuration(st, f.duration);
    f.audioBitrate = double(par->bit_rate);
}

// Many containers (MKV, WebM) declare no per-stream bit rate. The same-quality
// setting converts at the source's video bit rate, so estimate it from the
// container's: what the audio streams do not take.
void estimateMissingBitrates(MVMediaInfoItem::Facts& f, const AVFormatContext* ctx, bool hasVideo)
{
    if (f.bitrate <= 0)
        return;
    double audioTotal = 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVCodecParameters* par = ctx->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO)
            audioTotal += double(par->bit_rate);
    }
    if (hasVideo && f.videoBitrate <= 0)
        f.videoBitrate = std::max(0.0, f.bitrate - audioTotal);
    if (!hasVideo && f.audioBitrate <= 0)
        f.audioBitrate = f.bitrate;
}

} // namespace

bool MVMediaInfo::dumpMediaInfo(MVMediaInfoItem& item, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };

    const QString path = item.filePath();
    if (path.isEmpty())
        return fail(QStringLiteral("No file was given."));
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return fail(QStringLiteral("\"%1\" does not exist or cannot be read.").arg(path));
    if (!S_ISREG(info.st_mode))
        return fail(QStringLiteral("\"%1\" is not a regular file.").arg(path));
    if (info.st_size == 0)
        return fail(QStringLiteral("\"%1\" is empty.").arg(path));

    QElapsedTimer clock;
    clock.start();
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return fail(QStringLiteral("Out of memory while opening \"%1\".").arg(path));
    raw->interrupt_callback.callback = interruptWhenLate;
    raw->interrupt_callback.opaque = &clock;
    int rc = avformat_open_input(&raw, native.constData(), nullptr, nullptr);
    if (rc < 0) // avformat_open_input frees the context on failure
        return fail(QStringLiteral("\"%1\" cannot be opened as media: %2.").arg(path, avErrorText(rc)));
    FormatPtr ctx(raw);

    rc = avformat_find_stream_info(ctx.get(), nullptr);
    if (rc < 0)
        return fail(QStringLiteral("\"%1\" cannot be read as media: %2.").arg(path, avErrorText(rc)));

    const AVStream* video = pickVideo(ctx.get());
    const AVStream* audio = pickAudio(ctx.get());
    if (!video && !audio)
        return fail(QStringLiteral("\"%1\" holds neither audio nor video.").arg(path));

    MVMediaInfoItem::Facts f;
    f.duration = ctx->duration != AV_NOPTS_VALUE ? double(ctx->duration) / AV_TIME_BASE : 0.0;
    f.startTime = ctx->start_time != AV_NOPTS_VALUE ? double(ctx->start_time) / AV_TIME_BASE : 0.0;
    f.streamCount = int(ctx->nb_streams);
    f.formatName = QString::fromUtf8(ctx->iformat->name);
    f.bitrate = double(ctx->bit_rate);
    f.metaData = dictionary(ctx->metadata);
    f.eumMediaType = 1;
    if (video)
        fillVideo(f, ctx.get(), video);
    if (audio)
        fillAudio(f, audio);
    estimateMissingBitrates(f, ctx.get(), video != nullptr);

    item.m_facts = std::move(f);
    return true;
}
