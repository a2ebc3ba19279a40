// The player on clips generated here, with sound going to a null output that
// plays at the real rate (and counts the time it ran dry):
//  - playback, per clip (Ogg Theora/Vorbis, Matroska, MP4, MPEG-TS, 1080p60
//    and 4K30 H.264), drawn into the real video view at 640 by 360 (as the
//    main window shows it): the real-time factor, gaps in the sound, pictures
//    late against the player's own clock, and the whole process's CPU per
//    second of playback (every thread: decoding, sound, drawing), with the
//    pictures dropped, against the decode-only CPU of
//    `ffmpeg -i CLIP -f null -` on the same clip, the cheaper of all threads
//    and one, less ffmpeg's own start (the floor); H.264 clips are made with
//    x264's medium preset, as users' streams are;
//  - seeks: the time from seekto to the target picture on the display, over
//    50 random targets in a clip with a key frame every 250 pictures, and the
//    CPU time the process spent per seek (steadier on a shared machine);
//  - opening: the time to the first picture on the display, against an
//    in-process open and decode of the first picture (FFmpeg, to RGB);
//  - painting: the time the video view takes to paint, playing the 1080p60
//    clip into a 640 by 360 view.
// Arguments pick the parts: bench_player [play] [seek] [open] [paint] (all by
// default); `play` may be narrowed to clips whose name contains a word, e.g.
// bench_player play 4k.
#include "AllocatorTuning.h"
#include "KTVideoPlayView.h"
#include "MVMediaInfo.h"
#include "MVNullAudioOutput.h"
#include "MVPlayer.h"
#include "MVPlayerDisplay.h"
#include "BenchSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace {

constexpr int kSeeks = 50;
constexpr int kOpenRuns = 7;

bool makeClip(const QString& path, const QStringList& args)
{
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral(VELMO_FFMPEG),
                 QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args + QStringList{path});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAll().constData());
        return false;
    }
    return true;
}

// Runs the event loop until the condition holds (checked on every event and
// every few milliseconds) or the time is up; no busy waiting.
bool runUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(2);
    if (!done())
        loop.exec();
    return done();
}

struct Presented {
    double pts;
    qint64 atNs; // on the bench's monotonic clock
};

class TimingDisplay : public MVPlayerDisplay {
public:
    explicit TimingDisplay(const QElapsedTimer& clock)
        : m_clock(clock)
    {
    }
    void presentFrame(const MVVideoFrame& frame) override
    {
        shown.push_back({frame.pts, m_clock.nsecsElapsed()});
        if (onFrame)
            onFrame();
    }
    void drawAudioSamples(const QVector<float>&) override {}
    void flushDisplay() override {}
    void playerGone(MVPlayer*) override {}

    std::vector<Presented> shown;
    std::function<void()> onFrame;

private:
    const QElapsedTimer& m_clock;
};

// The real video view, noting when each picture is handed to it.
class TimingVideoView : public KTVideoPlayView {
public:
    explicit TimingVideoView(const QElapsedTimer& clock)
        : m_clock(clock)
    {
    }
    void presentFrame(const MVVideoFrame& frame) override
    {
        shown.push_back({frame.pts, m_clock.nsecsElapsed()});
        if (onFrame)
            onFrame();
        KTVideoPlayView::presentFrame(frame);
    }

    std::vector<Presented> shown;
    std::function<void()> onFrame;

private:
    const QElapsedTimer& m_clock;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(std::llround(p * double(values.size() - 1))));
    return values[at];
}

KTMediaPtr itemFor(const QString& path)
{
    auto item = KTMedia::create();
    item->setFilePath(path);
    return item;
}

// A null output that remembers how long it had run dry between its first and
// its last write: the gaps in the sound.
struct SoundGaps {
    std::mutex lock;
    int rate = 0;
    qint64 atFirst = -1, atLast = 0, written = 0;
};

class GapCountingOutput : public MVNullAudioOutput {
public:
    explicit GapCountingOutput(std::shared_ptr<SoundGaps> gaps)
        : m_gaps(std::move(gaps))
    {
    }
    bool open(int sampleRate, int channels) override
    {
        std::lock_guard<std::mutex> lock(m_gaps->lock);
        m_gaps->rate = sampleRate;
        return MVNullAudioOutput::open(sampleRate, channels);
    }
    qint64 write(const float* samples, qint64 frames) override
    {
        const qint64 took = MVNullAudioOutput::write(samples, frames);
        if (took > 0) {
            std::lock_guard<std::mutex> lock(m_gaps->lock);
            if (m_gaps->atFirst < 0)
                m_gaps->atFirst = missedFrames();
            m_gaps->atLast = missedFrames();
            m_gaps->written += took;
        }
        return took;
    }

private:
    std::shared_ptr<SoundGaps> m_gaps;
};

// Runs the event loop until the player reports its end or the time is up
// (no polling: the bench's main thread stays idle but for the player).
void waitForTheEnd(MVPlayer& player, int timeoutMs)
{
    if (player.playbackFinished())
        return;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&player, &MVPlayer::stateChanged, &loop, [&] {
        if (player.playbackFinished() || player.playbackState() == MVPlayer::MVPlaybackStateInterrupted)
            loop.quit();
    });
    timeout.start(timeoutMs);
    loop.exec();
}

struct Clip {
    QString label;
    QString path;
    double fps;
    double seconds;
    bool play = false;
};

void benchPlayback(const Clip& clip)
{
    auto gaps = std::make_shared<SoundGaps>();
    MVPlayer::setAudioOutputFactory(
        [gaps] { return std::unique_ptr<MVAudioOutput>(std::make_unique<GapCountingOutput>(gaps)); });
    QElapsedTimer clock;
    clock.start();
    TimingVideoView display(clock);
    display.resize(640, 360);
    // The picture's size, as the player's owner tells the view.
    const KTMediaPtr probed = itemFor(clip.path);
    if (MVMediaInfo::dumpMediaInfo(*probed))
        display.setImgSize(QSizeF(probed->pixWidth(), probed->pixHeight()));
    display.show();
    std::vector<double> lateness; // against the player's own clock, ms
    {
        MVPlayer player;
        display.onFrame = [&] { lateness.push_back((player.currentPlaybackTime() - display.shown.back().pts) * 1000); };
        display.setMvPlayer(&player);
        player.showVideo();
        const double before = cpuSeconds();
        player.flushWithItem(itemFor(clip.path));
        waitForTheEnd(player, int(clip.seconds * 1000) + 60000);
        const qint64 endNs = clock.nsecsElapsed();
        // The whole process, as a system monitor shows it.
        const double cpu = cpuSeconds() - before;
        display.onFrame = nullptr;
        if (!player.playbackFinished() || display.shown.empty()) {
            std::printf("  %-22s did not play to its end\n", qPrintable(clip.label));
            MVPlayer::setAudioOutputFactory({});
            return;
        }

        const double period = 1.0 / clip.fps;
        const double media = clip.seconds;
        const double wall = (endNs - display.shown.front().atNs) / 1e9;
        int late = 0;
        for (double ms : lateness)
            if (ms > period * 500)
                ++late;
        const int due = int(std::llround(clip.seconds * clip.fps));

        // The floor: decoding alone, by ffmpeg, on all threads and on one
        // (the player decodes light streams on one); the cheaper counts.
        auto decodeCpu = [&](const QStringList& threads, const QStringList& only = {}) {
            const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
            QProcess ffmpeg;
            ffmpeg.setStandardInputFile(QProcess::nullDevice());
            ffmpeg.setStandardOutputFile(QProcess::nullDevice());
            ffmpeg.setStandardErrorFile(QProcess::nullDevice());
            ffmpeg.start(QStringLiteral(VELMO_FFMPEG),
                         !only.isEmpty() ? only
                                         : QStringList{"-hide_banner", "-nostats"} + threads
                                 + QStringList{"-i", clip.path, "-f", "null", "-"});
            ffmpeg.waitForFinished(600000);
            return cpuSeconds(RUSAGE_CHILDREN) - childBefore;
        };
        // ffmpeg's own start (loading its libraries) is left out of the
        // floor, as the player's figure leaves the player's start out.
        const double start = decodeCpu({}, QStringList{"-version"});
        const double floorAll = std::max(0.0, decodeCpu({}) - start);
        const double floorOne = std::max(0.0, decodeCpu({"-threads", "1"}) - start);
        const double floor = std::min(floorAll, floorOne);

        std::lock_guard<std::mutex> lock(gaps->lock);
        const double gapSeconds = gaps->rate > 0 && gaps->atFirst >= 0 ? double(gaps->atLast - gaps->atFirst) / gaps->rate : 0;
        std::printf("  %-22s real time x%.3f  sound gaps %.3f s  pictures %zu of %d, late %d (lateness ms: median"
                    " %.1f, 95th %.1f, worst %.1f)\n",
                    qPrintable(clip.label), media / wall, gapSeconds, display.shown.size(), due, late,
                    percentile(lateness, 0.5), percentile(lateness, 0.95), percentile(lateness, 1.0));
        std::printf("  %-22s whole process's CPU per second of playback %.3f s with %d pictures dropped, decode-only floor %.3f s"
                    " (all threads %.3f, one %.3f; ffmpeg's start left out): x%.2f\n",
                    "", cpu / clip.seconds, std::max(0, due - int(display.shown.size())), floor / clip.seconds,
                    floorAll / clip.seconds, floorOne / clip.seconds, floor > 0 ? cpu / floor : 0.0);
    }
    MVPlayer::setAudioOutputFactory({});
}

void benchSeeks(const QString& path, double fps, double seconds)
{
    QElapsedTimer clock;
    clock.start();
    TimingDisplay display(clock);
    MVPlayer player;
    player.setDisplay(&display);
    player.showVideo();
    player.flushWithItem(itemFor(path));
    player.setPlaybackState(MVPlayer::MVPlaybackStatePaused);
    runUntil([&] { return !display.shown.empty(); }, 30000);

    std::mt19937 random(12345);
    std::uniform_real_distribution<double> anywhere(0.0, seconds - 0.05);
    std::vector<double> latencies;
    int wrong = 0;
    const double cpuBefore = cpuSeconds();
    for (int i = 0; i < kSeeks; ++i) {
        const double target = anywhere(random);
        const double expected = std::floor(target * fps + 1e-9) / fps;
        const size_t before = display.shown.size();
        const qint64 start = clock.nsecsElapsed();
        player.seekto(target);
        runUntil([&] { return display.shown.size() > before; }, 30000);
        if (display.shown.size() <= before) {
            std::printf("  seek to %.3f: no picture\n", target);
            ++wrong;
            continue;
        }
        const Presented& p = display.shown.back();
        latencies.push_back((p.atNs - start) / 1e6);
        if (std::fabs(p.pts - expected) > 1e-3)
            ++wrong;
    }
    const double cpuPerSeek = (cpuSeconds() - cpuBefore) / kSeeks;
    std::printf("seeks: %d random targets in %.0f s of 1920x1080 H.264 at %.0f fps, a key frame every 250 pictures:\n",
                kSeeks, seconds, fps);
    std::printf("  seekto to the target picture on the display, ms: median %.1f, 95th %.1f, worst %.1f"
                " (goal: median under 100)\n",
                percentile(latencies, 0.5), percentile(latencies, 0.95), percentile(latencies, 1.0));
    std::printf("  CPU time of the process per seek (all threads; steadier than the latency on a busy machine):"
                " %.1f ms\n",
                cpuPerSeek * 1000);
    std::printf("  pictures other than the target: %d\n", wrong);
}

// Opening a file and decoding its first picture to RGB in this process,
// with FFmpeg alone: what the player's open cannot beat.
double decodeFirstPicture(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    AVFormatContext* format = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return -1;
    double ms = -1;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const AVCodec* codec = nullptr;
    int index = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0
        && (index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)) >= 0
        && (decoder = avcodec_alloc_context3(codec))
        && avcodec_parameters_to_context(decoder, format->streams[index]->codecpar) >= 0) {
        decoder->thread_count = 0;
        bool got = false;
        if (avcodec_open2(decoder, codec, nullptr) >= 0) {
            while (!got) {
                const int rc = av_read_frame(format, packet);
                if (rc >= 0 && packet->stream_index != index) {
                    av_packet_unref(packet);
                    continue;
                }
                avcodec_send_packet(decoder, rc >= 0 ? packet : nullptr);
                av_packet_unref(packet);
                got = avcodec_receive_frame(decoder, frame) >= 0;
                if (rc < 0)
                    break;
            }
        }
        if (got) {
            SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                             frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
            QImage image(frame->width, frame->height, QImage::Format_RGB888);
            uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
            int stride[4] = {int(image.bytesPerLine()), 0, 0, 0};
            if (sws)
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
            sws_freeContext(sws);
            ms = clock.nsecsElapsed() / 1e6;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return ms;
}

void benchOpening(const QString& path)
{
    std::vector<double> ours;
    std::vector<double> alone;
    for (int i = 0; i < kOpenRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        TimingDisplay display(clock);
        MVPlayer player;
        player.setDisplay(&display);
        player.showVideo();
        player.flushWithItem(itemFor(path));
        runUntil([&] { return !display.shown.empty(); }, 30000);
        if (!display.shown.empty())
            ours.push_back(display.shown.front().atNs / 1e6);
        player.stop();
        const double ms = decodeFirstPicture(path);
        if (ms >= 0)
            alone.push_back(ms);
    }
    std::printf("opening %s (1920x1080 H.264), median of %d runs:\n", qPrintable(QFileInfo(path).fileName()),
                kOpenRuns);
    std::printf("  MVPlayer, flushWithItem to the first picture on the display: %.1f ms\n", percentile(ours, 0.5));
    std::printf("  FFmpeg in this process, open and decode the first picture to RGB: %.1f ms (x%.2f)\n",
                percentile(alone, 0.5), percentile(alone, 0.5) > 0 ? percentile(ours, 0.5) / percentile(alone, 0.5) : 0.0);
}

// Times each paint of a view by handing its paint events to it from a filter.
class PaintTimer : public QObject {
public:
    std::vector<double> ms;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        QElapsedTimer clock;
        clock.start();
        watched->event(event);
        ms.push_back(clock.nsecsElapsed() / 1e6);
        return true;
    }
};

void benchPaint(const Clip& clip)
{
    KTVideoPlayView view;
    view.resize(640, 360);
    view.setImgSize(QSizeF(1920, 1080));
    PaintTimer timer;
    view.installEventFilter(&timer);
    view.show();
    MVPlayer player;
    view.setMvPlayer(&player);
    player.showVideo();
    player.flushWithItem(itemFor(clip.path));
    waitForTheEnd(player, int(clip.seconds * 1000) + 60000);
    std::printf("painting %s into a 640x360 video view (%s platform): %zu paints, ms: median %.2f, 95th %.2f,"
                " worst %.2f\n",
                qPrintable(clip.label), qPrintable(QGuiApplication::platformName()), timer.ms.size(),
                percentile(timer.ms, 0.5), percentile(timer.ms, 0.95), percentile(timer.ms, 1.0));
    view.removeEventFilter(&timer);
}

} // namespace

int main(int argc, char** argv)
{
    AllocatorTuning::apply();
    useOffscreenWithoutScreen();
    QApplication app(argc, argv);
    FFMpegInit();
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QStringList parts = app.arguments().mid(1);
    QStringList words;
    for (const QString& part : parts)
        if (!QStringList{"play", "seek", "open", "paint"}.contains(part))
            words << part;
    if (parts.size() == words.size())
        parts << QStringList{"play", "seek", "open", "paint"};

    std::printf("making the clips...\n");
    std::fflush(stdout);
    // x264's medium preset (B-frames, CABAC), as users' streams are made.
    const QStringList x264{"-c:v", "libx264", "-preset", "medium", "-pix_fmt", "yuv420p"};
    const QStringList theora{"-c:v", "libtheora", "-q:v", "7", "-c:a", "libvorbis"};
    const QStringList aac{"-c:a", "aac"};
    const auto sources = [](const QString& size, int fps) {
        return QStringList{"-f", "lavfi", "-i",
                           QStringLiteral("testsrc2=size=%1:rate=%2:duration=10").arg(size).arg(fps), "-f", "lavfi",
                           "-i", "sine=frequency=440:sample_rate=48000:duration=10"};
    };
    std::vector<Clip> clips{
        {"Ogg Theora/Vorbis 720p30", dir.filePath("play720p30.ogg"), 30, 10},
        {"Matroska Theora/Vorbis", dir.filePath("play720p30.mkv"), 30, 10},
        {"MP4 H.264/AAC 720p30", dir.filePath("play720p30.mp4"), 30, 10},
        {"MPEG-TS H.264/AAC", dir.filePath("play720p30.ts"), 30, 10},
        {"MP4 H.264 1080p60", dir.filePath("play1080p60.mp4"), 60, 10},
        {"MP4 H.264 4K30", dir.filePath("play4k30.mp4"), 30, 10},
    };
    const std::vector<QStringList> recipes{sources("1280x720", 30) + theora, sources("1280x720", 30) + theora,
                                           sources("1280x720", 30) + x264 + aac, sources("1280x720", 30) + x264 + aac,
                                           sources("1920x1080", 60) + x264 + aac,
                                           sources("3840x2160", 30) + x264 + aac};
    const bool play = parts.contains(QStringLiteral("play"));
    const bool needsPlayClip = parts.contains(QStringLiteral("open")) || parts.contains(QStringLiteral("paint"));
    for (size_t i = 0; i < clips.size(); ++i) {
        bool matches = words.isEmpty();
        for (const QString& word : words)
            matches = matches || clips[i].label.contains(word, Qt::CaseInsensitive);
        clips[i].play = play && matches;
        if (!clips[i].play && !(i == 4 && needsPlayClip))
            continue;
        if (!makeClip(clips[i].path, recipes[i]))
            return 1;
    }
    const QString seekClip = dir.filePath(QStringLiteral("seek1080p30.mp4"));
    if (parts.contains(QStringLiteral("seek"))
        && !makeClip(seekClip, QStringList{"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=20"} + x264
                                   + QStringList{"-g", "250", "-keyint_min", "250", "-sc_threshold", "0"}))
        return 1;

    if (play) {
        std::printf("playback into the video view at 640x360 (%s platform; sound to a null output at the real rate;"
                    " lateness against the player's clock, late = over half a picture; CPU of the whole process):\n",
                    qPrintable(QGuiApplication::platformName()));
        for (const Clip& clip : clips) {
            if (clip.play)
                benchPlayback(clip);
            std::fflush(stdout);
        }
        // A real file from other projects: Theora and Vorbis in long runs.
        const QString multiplex = QStringLiteral(VELMO_MEDIA_DIR "/taglib/multiplex.ogg");
        if (words.isEmpty() && QFileInfo::exists(multiplex)) {
            MVMediaInfoItem info;
            info.setFilePath(multiplex);
            // Its rate as probed; without a usable one the lateness and the
            // count of pictures mean nothing, so it is left out.
            if (MVMediaInfo::dumpMediaInfo(info) && info.duration() > 0 && info.videoFps() > 1)
                benchPlayback({"taglib/multiplex.ogg", multiplex, info.videoFps(), info.duration(), true});
            else
                std::printf("  taglib/multiplex.ogg: left out, no usable frame rate (%.3f)\n", info.videoFps());
        }
    }
    if (parts.contains(QStringLiteral("seek")))
        benchSeeks(seekClip, 30, 20);
    if (parts.contains(QStringLiteral("open")))
        benchOpening(clips[4].path);
    if (parts.contains(QStringLiteral("paint")))
        benchPaint(clips[4]);
    return 0;
}
