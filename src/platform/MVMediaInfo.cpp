#include "MVMediaInfo.h"
#include "MVMediaLimits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSize>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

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

// The probe's time bound, and whether libavformat was told to stop: once it
// was, whatever the calls answer next is cut short.
struct ProbeBound {
    QElapsedTimer clock;
    qint64 limitMs = MVMediaInfo::kProbeTimeoutMs;
    bool fired = false;
};

int interruptWhenLate(void* opaque)
{
    auto* bound = static_cast<ProbeBound*>(opaque);
    if (bound->clock.elapsed() < bound->limitMs)
        return 0;
    bound->fired = true;
    return 1;
}

double seconds(int64_t value, AVRational base)
{
    return value == AV_NOPTS_VALUE ? 0.0 : value * av_q2d(base);
}

double rate(AVRational r)
{
    return (r.num > 0 && r.den > 0) ? av_q2d(r) : 0.0;
}

bool isVideo(const AVStream* st)
{
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// How ffmpeg ranks the video streams of its input when it picks the one to
// convert: picture area, plus a large bonus for a stream whose packets it has
// seen and a smaller one for the default stream. The first highest score
// above 0 wins.
int64_t ffmpegVideoScore(const AVStream* st)
{
    return int64_t(st->codecpar->width) * st->codecpar->height
        + 100000000 * int64_t((st->event_flags & AVSTREAM_EVENT_FLAG_NEW_PACKETS) != 0)
        + 5000000 * int64_t((st->disposition & AV_DISPOSITION_DEFAULT) != 0);
}

// The video stream ffmpeg would convert. When ffmpeg would take none although
// the file has video (every video stream lacks a picture size and was never
// seen), the first video stream stands for it, so that the file is refused
// rather than taken for audio only.
const AVStream* pickVideo(const AVFormatContext* ctx)
{
    const AVStream* best = nullptr;
    const AVStream* first = nullptr;
    int64_t bestScore = 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (!isVideo(st))
            continue;
        if (!first)
            first = st;
        const int64_t score = ffmpegVideoScore(st);
        if (score > bestScore) {
            bestScore = score;
            best = st;
        }
    }
    return best ? best : first;
}

// Why ffmpeg cannot convert this video stream; empty when it can. `stated`
// is the picture size its header gave before any decoding (a refused
// decoding may clear it).
QString videoFault(const AVStream* st, QSize stated)
{
    const AVCodecParameters* par = st->codecpar;
    for (const QSize size : {stated, QSize(par->width, par->height)})
        if (!MVMediaLimits::pictureWithinBounds(size.width(), size.height()))
            return QStringLiteral("its video stream has a picture size of %1x%2, larger than any video")
                .arg(size.width())
                .arg(size.height());
    if (par->format < 0)
        return QStringLiteral("its video stream has no pixel format");
    if (par->width <= 0 || par->height <= 0)
        return QStringLiteral("its video stream has a picture size of %1x%2").arg(par->width).arg(par->height);
    return {};
}

uint32_t bigEndian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// A PNG's size, from its IHDR chunk at a fixed place.
QSize pngHeaderSize(const uint8_t* d, int size)
{
    static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 24 || std::memcmp(d, kSignature, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return QSize();
    const uint32_t w = bigEndian(d + 16, 4), h = bigEndian(d + 20, 4);
    if (w == 0 || h == 0 || w > uint32_t(INT32_MAX) || h > uint32_t(INT32_MAX))
        return QSize();
    return QSize(int(w), int(h));
}

// A JPEG's size, from its start-of-frame segment: the segments before it
// (application data, tables) are stepped over by their lengths; the scan
// ends the search.
QSize jpegHeaderSize(const uint8_t* d, int size)
{
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return QSize();
    int at = 2;
    while (at + 4 <= size) {
        if (d[at] != 0xFF)
            return QSize();
        const uint8_t marker = d[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // markers without a segment
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // the scan, or the end, came first
            return QSize();
        const int length = int(bigEndian(d + at + 2, 2));
        if (length < 2)
            return QSize();
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
            && marker != 0xCC;
        if (startOfFrame) {
            if (length < 7 || at + 9 > size)
                return QSize();
            const int h = int(bigEndian(d + at + 5, 2)), w = int(bigEndian(d + at + 7, 2));
            return w > 0 && h > 0 ? QSize(w, h) : QSize();
        }
        at += 2 + length;
    }
    return QSize();
}

// The picture size a still picture's own header states, read from the
// stream's first packet; an empty size when it does not say. A picture
// larger than the search may decode is left without pixel format or size:
// its header still tells why. PNG and JPEG say it in their headers.
QSize headerPictureSize(AVFormatContext* ctx, const AVStream* st)
{
    const AVCodecID codec = st->codecpar->codec_id;
    const bool png = codec == AV_CODEC_ID_PNG || codec == AV_CODEC_ID_APNG;
    if (!png && codec != AV_CODEC_ID_MJPEG)
        return QSize();
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return QSize();
    QSize size;
    for (int read = 0; read < 16 && av_read_frame(ctx, packet) >= 0; ++read) {
        const bool ours = packet->stream_index == st->index;
        if (ours)
            size = png ? pngHeaderSize(packet->data, packet->size) : jpegHeaderSize(packet->data, packet->size);
        av_packet_unref(packet);
        if (ours)
            break;
    }
    av_packet_free(&packet);
    return size;
}

// Why ffmpeg cannot convert this audio stream; empty when it can.
QString audioFault(const AVStream* st)
{
    const AVCodecParameters* par = st->codecpar;
    if (par->sample_rate < 0)
        return QStringLiteral("its audio stream has a negative sample rate (%1 Hz)").arg(par->sample_rate);
    if (!MVMediaLimits::sampleRateWithinBounds(par->sample_rate))
        return QStringLiteral("its audio stream has a sample rate of %1 Hz, beyond what any codec uses")
            .arg(par->sample_rate);
    if (par->ch_layout.nb_channels < 0)
        return QStringLiteral("its audio stream has a negative channel count (%1)").arg(par->ch_layout.nb_channels);
    return {};
}

// The clockwise turn ffmpeg's command-line tool gives the stored frames
// before its filters (autorotation), decided as ffmpeg 5.1 decides it: the
// display matrix's angle negated and rounded to whole degrees, folded into
// 0..360, and only a right angle within a degree counts. Other angles are
// turned inside the stored frame size, so they count as 0 here.
int autorotation(const AVStream* st)
{
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    double theta = -std::round(av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix)));
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    for (const int turn : {90, 180, 270})
        if (std::fabs(theta - turn) < 1.0)
            return turn;
    return 0;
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

// Seconds from the container's start to the stream's (0 when either is unknown).
double streamOffset(const AVFormatContext* ctx, const AVStream* st)
{
    if (st->start_time == AV_NOPTS_VALUE || ctx->start_time == AV_NOPTS_VALUE)
        return 0;
    return std::max(0.0, seconds(st->start_time, st->time_base) - double(ctx->start_time) / AV_TIME_BASE);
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
    f.eumMediaType = MVMediaTypeVideo;
    f.pixWidth = par->width;
    f.pixHeight = par->height;
    f.videoCodecName = QString::fromUtf8(avcodec_get_name(par->codec_id));
    if (const char* name = av_get_pix_fmt_name(AVPixelFormat(par->format)))
        f.pixfmtName = QString::fromUtf8(name);
    f.videoDuration = streamDuration(st, f.duration);
    f.videoOffset = streamOffset(ctx, st);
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

    // ffmpeg transposes a quarter-turned picture before the filters, and the
    // sample aspect ratio with it; the watermark, crop and aspect work on that.
    f.rotation = autorotation(st);
    if (f.rotation == 90 || f.rotation == 270) {
        std::swap(f.pixWidth, f.pixHeight);
        std::swap(f.sample_aspect_ratio.num, f.sample_aspect_ratio.den);
        std::swap(f.display_aspect_ratio.num, f.display_aspect_ratio.den);
    }
}

void fillAudio(MVMediaInfoItem::Facts& f, const AVFormatContext* ctx, const AVStream* st)
{
    const AVCodecParameters* par = st->codecpar;
    f.audioCodecName = QString::fromUtf8(avcodec_get_name(par->codec_id));
    f.audioChannels = par->ch_layout.nb_channels;
    f.audioSamplerate = par->sample_rate;
    if (const char* name = av_get_sample_fmt_name(AVSampleFormat(par->format)))
        f.audioSampleFmt = QString::fromUtf8(name);
    f.audioDuration = streamDuration(st, f.duration);
    f.audioOffset = streamOffset(ctx, st);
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

// The ends of the video and audio streams' packets, in seconds after the
// container's start time; 0 for a stream without packets.
struct PacketEnds {
    double video = 0;
    double audio = 0;
    double latest() const { return std::max(video, audio); }
};

// Reads the packets of the two streams from the position of a seek to the
// end, and answers whether any of them was read. The seek is tried at the
// stated end, then ever earlier, then from the start: a seek past what the
// file holds finds nothing.
bool readPacketEnds(AVFormatContext* ctx, const AVStream* video, const AVStream* audio, const ProbeBound& bound,
                    PacketEnds* ends)
{
    const int64_t start = ctx->start_time != AV_NOPTS_VALUE ? ctx->start_time : 0;
    const int64_t stated = ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0 ? ctx->duration : 0;
    std::vector<int64_t> targets;
    if (stated > 0) {
        targets.push_back(start + std::max<int64_t>(0, stated - 10 * int64_t(AV_TIME_BASE)));
        for (int64_t part : {4, 2, 1})
            targets.push_back(start + stated * part / 8);
    }
    targets.push_back(INT64_MIN); // the start of the file
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return false;
    bool found = false;
    for (const int64_t target : targets) {
        const int rc = target == INT64_MIN ? avformat_seek_file(ctx, -1, INT64_MIN, start, start, 0)
                                           : avformat_seek_file(ctx, -1, INT64_MIN, target, target, 0);
        if (rc < 0 && target != INT64_MIN)
            continue;
        while (!bound.fired && av_read_frame(ctx, packet) >= 0) {
            const AVStream* st = ctx->streams[packet->stream_index];
            if (st == video || st == audio) {
                const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                if (pts != AV_NOPTS_VALUE) {
                    const double end = (pts + std::max<int64_t>(0, packet->duration)) * av_q2d(st->time_base)
                        - double(start) / AV_TIME_BASE;
                    double& slot = st == video ? ends->video : ends->audio;
                    slot = std::max(slot, end);
                    found = true;
                }
            }
            av_packet_unref(packet);
        }
        if (found || bound.fired)
            break;
    }
    av_packet_free(&packet);
    return found && !bound.fired;
}

// The seconds after the container's start time at which a stream's index
// ends (its last entry), or -1 when the index has fewer than two entries.
double indexedEnd(const AVFormatContext* ctx, const AVStream* constSt)
{
    auto* st = const_cast<AVStream*>(constSt);
    const int count = avformat_index_get_entries_count(st);
    if (count < 2)
        return -1;
    const AVIndexEntry* last = avformat_index_get_entry(st, count - 1);
    const int64_t start = ctx->start_time != AV_NOPTS_VALUE ? ctx->start_time : 0;
    return last ? last->timestamp * av_q2d(st->time_base) - double(start) / AV_TIME_BASE : -1;
}

// A stated length the packets cannot support: far beyond the end of the
// stream's own index, or the container's far beyond its longest stream's.
bool farBeyond(double stated, double supported)
{
    return supported >= 0 && stated > 2 * supported + 10;
}

bool statesMoreThanItHolds(const AVFormatContext* ctx, const AVStream* video, const AVStream* audio,
                           const MVMediaInfoItem::Facts& f)
{
    const double videoEnd = f.videoOffset + f.videoDuration, audioEnd = f.audioOffset + f.audioDuration;
    if (video && farBeyond(videoEnd, indexedEnd(ctx, video)))
        return true;
    if (audio && farBeyond(audioEnd, indexedEnd(ctx, audio)))
        return true;
    const double longest = std::max(video ? videoEnd : 0.0, audio ? audioEnd : 0.0);
    return longest > 0 && farBeyond(f.duration, longest);
}

// Holds the stated lengths to what the packets hold, and the bit rates that
// were worked out from the false length to the true one.
void believeThePackets(MVMediaInfoItem::Facts& f, AVFormatContext* ctx, bool hasVideo, const PacketEnds& ends,
                       int64_t fileSize)
{
    // The packets' ends count from the container's start, the lengths from
    // each stream's.
    if (hasVideo && ends.video > 0)
        f.videoDuration = std::min(f.videoDuration, ends.video - f.videoOffset);
    if (!f.audioCodecName.isEmpty() && ends.audio > 0)
        f.audioDuration = std::min(f.audioDuration, ends.audio - f.audioOffset);
    const double held = ends.latest();
    if (!(held > 0) || !(held < f.duration))
        return;
    f.duration = held;
    f.bitrate = fileSize * 8.0 / held;
    // A rate below any real one came from the false length: estimated anew.
    if (hasVideo && f.videoBitrate < 10000)
        f.videoBitrate = 0;
    if (!hasVideo && f.audioBitrate < 1000)
        f.audioBitrate = 0;
    estimateMissingBitrates(f, ctx, hasVideo);
}

// The file as it was when read: a later change to it is told by these.
void recordFile(MVMediaInfoItem::Facts& f, const struct stat& info)
{
    f.fileSize = qint64(info.st_size);
    f.fileModifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    f.fileDevice = quint64(info.st_dev);
    f.fileInode = quint64(info.st_ino);
}

} // namespace

int MVMediaInfo::convertedVideoStream(const AVFormatContext* ctx)
{
    const AVStream* video = ctx ? pickVideo(ctx) : nullptr;
    return video ? video->index : -1;
}

bool MVMediaInfo::dumpMediaInfo(MVMediaInfoItem& item, QString* error, int timeoutMs)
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

    ProbeBound bound;
    bound.limitMs = std::max(0, timeoutMs);
    bound.clock.start();
    auto gaveUp = [&] {
        return fail(QStringLiteral("\"%1\" cannot be read as media: probing gave up after %2 s.")
                        .arg(path, QString::number(bound.limitMs / 1000.0)));
    };
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return fail(QStringLiteral("Out of memory while opening \"%1\".").arg(path));
    raw->interrupt_callback.callback = interruptWhenLate;
    raw->interrupt_callback.opaque = &bound;
    int rc = avformat_open_input(&raw, native.constData(), nullptr, nullptr);
    if (rc < 0) { // avformat_open_input frees the context on failure
        if (bound.fired)
            return gaveUp();
        return fail(QStringLiteral("\"%1\" cannot be opened as media: %2.").arg(path, avErrorText(rc)));
    }
    FormatPtr ctx(raw);

    // The search decodes a picture of each stream; one larger than any
    // video is refused below, so it is not decoded here.
    std::vector<QSize> stated;
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        stated.emplace_back(ctx->streams[i]->codecpar->width, ctx->streams[i]->codecpar->height);
    std::vector<AVDictionary*> options(ctx->nb_streams, nullptr);
    for (AVDictionary*& streamOptions : options)
        av_dict_set_int(&streamOptions, "max_pixels", MVMediaLimits::kMaxPicturePixels, 0);
    rc = avformat_find_stream_info(ctx.get(), options.empty() ? nullptr : options.data());
    for (AVDictionary*& streamOptions : options)
        av_dict_free(&streamOptions);
    if (bound.fired) // an interrupted search may still answer success, with half the facts
        return gaveUp();
    if (rc < 0)
        return fail(QStringLiteral("\"%1\" cannot be read as media: %2.").arg(path, avErrorText(rc)));

    const AVStream* video = pickVideo(ctx.get());
    const AVStream* audio = pickAudio(ctx.get());
    if (!video && !audio)
        return fail(QStringLiteral("\"%1\" holds neither audio nor video.").arg(path));
    QSize videoStated = video && size_t(video->index) < stated.size() ? stated[size_t(video->index)] : QSize();
    if (video && video->codecpar->format < 0 && videoStated.isEmpty())
        videoStated = headerPictureSize(ctx.get(), video);
    for (const QString& fault :
         {video ? videoFault(video, videoStated) : QString(), audio ? audioFault(audio) : QString()})
        if (!fault.isEmpty())
            return fail(QStringLiteral("\"%1\" cannot be converted: %2.").arg(path, fault));

    MVMediaInfoItem::Facts f;
    f.duration = ctx->duration != AV_NOPTS_VALUE ? double(ctx->duration) / AV_TIME_BASE : 0.0;
    f.startTime = ctx->start_time != AV_NOPTS_VALUE ? double(ctx->start_time) / AV_TIME_BASE : 0.0;
    f.streamCount = int(ctx->nb_streams);
    f.formatName = QString::fromUtf8(ctx->iformat->name);
    f.bitrate = double(ctx->bit_rate);
    f.metaData = dictionary(ctx->metadata);
    recordFile(f, info);
    f.videoStreamIndex = video ? video->index : -1;
    f.eumMediaType = MVMediaTypeAudio;
    if (video)
        fillVideo(f, ctx.get(), video);
    if (audio)
        fillAudio(f, ctx.get(), audio);
    estimateMissingBitrates(f, ctx.get(), video != nullptr);
    // A header can state far more than the file holds (a fragmented MP4
    // whose length field says "unknown" with all bits set): the packets tell.
    // When they cannot be read in time, the stated facts stand.
    PacketEnds ends;
    if (statesMoreThanItHolds(ctx.get(), video, audio, f) && readPacketEnds(ctx.get(), video, audio, bound, &ends))
        believeThePackets(f, ctx.get(), video != nullptr, ends, int64_t(info.st_size));

    item.m_facts = std::move(f);
    return true;
}

namespace {

// Opens a regular file and reads its stream facts, within the bound; a null
// pointer with the reason in *error otherwise.
FormatPtr openForReading(const QString& path, ProbeBound& bound, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return FormatPtr();
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (path.isEmpty() || ::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail(QStringLiteral("\"%1\" is not a regular file that can be read.").arg(path));
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return fail(QStringLiteral("Out of memory while opening \"%1\".").arg(path));
    raw->interrupt_callback.callback = interruptWhenLate;
    raw->interrupt_callback.opaque = &bound;
    int rc = avformat_open_input(&raw, native.constData(), nullptr, nullptr);
    if (rc < 0)
        return fail(QStringLiteral("\"%1\" cannot be opened as media: %2.").arg(path, avErrorText(rc)));
    FormatPtr ctx(raw);
    rc = avformat_find_stream_info(ctx.get(), nullptr);
    if (rc < 0 || bound.fired)
        return fail(QStringLiteral("\"%1\" cannot be read as media.").arg(path));
    return ctx;
}

} // namespace

bool MVMediaInfo::dumpStatedMediaInfo(MVMediaInfoItem& item, QString* error, int timeoutMs)
{
    const QByteArray native = QFile::encodeName(item.filePath());
    struct stat info {};
    if (item.filePath().isEmpty() || ::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode)
        || info.st_size == 0)
        return dumpMediaInfo(item, error, timeoutMs);
    ProbeBound bound;
    bound.limitMs = std::max(0, timeoutMs);
    bound.clock.start();
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return dumpMediaInfo(item, error, timeoutMs);
    raw->interrupt_callback.callback = interruptWhenLate;
    raw->interrupt_callback.opaque = &bound;
    if (avformat_open_input(&raw, native.constData(), nullptr, nullptr) < 0 || bound.fired)
        return dumpMediaInfo(item, error, timeoutMs); // it names the cause
    FormatPtr ctx(raw);

    // Only a header that names each stream's codec, the picture's size and
    // every length (the stream's own, or the whole file's, as Matroska
    // states it) is taken at its word; anything less is searched for.
    const AVStream* video = pickVideo(ctx.get());
    const AVStream* audio = pickAudio(ctx.get());
    const double whole = ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0 ? double(ctx->duration) / AV_TIME_BASE : 0;
    auto stated = [whole](const AVStream* st) {
        return st->codecpar->codec_id != AV_CODEC_ID_NONE
            && ((st->duration != AV_NOPTS_VALUE && st->duration > 0) || whole > 0);
    };
    const bool complete = (video || audio) && (!video || (stated(video) && video->codecpar->width > 0
                                                          && video->codecpar->height > 0))
        && (!audio || stated(audio));
    if (!complete)
        return dumpMediaInfo(item, error, timeoutMs);

    MVMediaInfoItem::Facts f;
    f.streamCount = int(ctx->nb_streams);
    f.formatName = QString::fromUtf8(ctx->iformat->name);
    recordFile(f, info);
    f.videoStreamIndex = video ? video->index : -1;
    f.eumMediaType = video ? MVMediaTypeVideo : MVMediaTypeAudio;
    if (video) {
        f.pixWidth = video->codecpar->width;
        f.pixHeight = video->codecpar->height;
        f.videoCodecName = QString::fromUtf8(avcodec_get_name(video->codecpar->codec_id));
        f.videoDuration = streamDuration(video, whole);
        f.videoOffset = streamOffset(ctx.get(), video);
    }
    if (audio) {
        f.audioCodecName = QString::fromUtf8(avcodec_get_name(audio->codecpar->codec_id));
        f.audioDuration = streamDuration(audio, whole);
        f.audioOffset = streamOffset(ctx.get(), audio);
    }
    const double longest = std::max(video ? f.videoOffset + f.videoDuration : 0.0,
                                    audio ? f.audioOffset + f.audioDuration : 0.0);
    f.duration = whole > 0 ? whole : longest;
    // Lengths the streams' own index does not bear out are searched for too.
    if (statesMoreThanItHolds(ctx.get(), video, audio, f))
        return dumpMediaInfo(item, error, timeoutMs);
    item.m_facts = std::move(f);
    return true;
}

bool MVMediaInfo::contentEnd(const QString& path, double* seconds, QString* error, int timeoutMs)
{
    ProbeBound bound;
    bound.limitMs = std::max(0, timeoutMs);
    bound.clock.start();
    const FormatPtr ctx = openForReading(path, bound, error);
    if (!ctx)
        return false;
    PacketEnds ends;
    if (!readPacketEnds(ctx.get(), pickVideo(ctx.get()), pickAudio(ctx.get()), bound, &ends)) {
        if (error)
            *error = bound.fired ? QStringLiteral("reading \"%1\" gave up after %2 s.")
                                       .arg(path, QString::number(bound.limitMs / 1000.0))
                                 : QStringLiteral("\"%1\" holds no audio or video packet.").arg(path);
        return false;
    }
    *seconds = ends.latest();
    return true;
}

bool MVMediaInfo::pictureTimeAt(const MVMediaInfoItem& item, double seconds, double* pictureTime, int timeoutMs)
{
    const MVMediaInfoItem::Facts& facts = item.facts();
    if (facts.videoStreamIndex < 0 || !std::isfinite(seconds))
        return false;
    ProbeBound bound;
    bound.limitMs = std::max(0, timeoutMs);
    bound.clock.start();
    // Only the packets' times are read: the stream and the start time are
    // those the probe found, so the streams are not searched again.
    const QByteArray native = QFile::encodeName(item.filePath());
    struct stat info {};
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return false;
    raw->interrupt_callback.callback = interruptWhenLate;
    raw->interrupt_callback.opaque = &bound;
    if (avformat_open_input(&raw, native.constData(), nullptr, nullptr) < 0)
        return false;
    const FormatPtr ctx(raw);
    const int index = facts.videoStreamIndex;
    const double start = facts.startTime;
    const double target = start + seconds;
    // From a key picture well before the time: the packets' own times,
    // without decoding. Pictures an edit list hides are not shown.
    constexpr double kLead = 5.0;
    if (seconds > kLead) {
        const int64_t at = std::llround((target - kLead) * AV_TIME_BASE);
        avformat_seek_file(ctx.get(), -1, INT64_MIN, at, at, 0);
    }
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return false;
    double best = -std::numeric_limits<double>::infinity();
    while (!bound.fired && av_read_frame(ctx.get(), packet) >= 0) {
        const bool ours = packet->stream_index == index && unsigned(index) < ctx->nb_streams
            && !(packet->flags & AV_PKT_FLAG_DISCARD);
        const double base = ours ? av_q2d(ctx->streams[index]->time_base) : 0.0;
        const bool past = ours && packet->dts != AV_NOPTS_VALUE && packet->dts * base > target + 1.0;
        if (ours && packet->pts != AV_NOPTS_VALUE && packet->pts * base <= target + 1e-6)
            best = std::max(best, packet->pts * base);
        av_packet_unref(packet);
        // Pictures are stored at most a second ahead of their showing.
        if (past)
            break;
    }
    av_packet_free(&packet);
    if (!std::isfinite(best) || bound.fired)
        return false;
    *pictureTime = best - start;
    return true;
}
