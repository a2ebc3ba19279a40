// The player on generated 1080p H.264 clips, with sound going wherever the
// machine sends it (a null output that plays at the real rate when there is
// no device):
//  - playback of a 10 s 1080p60 clip: pictures presented on time against
//    pictures due, and the share of one core the process used;
//  - seeks: the time from seekto to the target picture on the display, over
//    50 random targets in a clip with a key frame every 250 pictures, and the
//    CPU time the process spent per seek (steadier on a shared machine);
//  - opening: the time to the first picture, against ffplay (and ffmpeg)
//    run on the same file.
// Arguments pick the parts: bench_player [play] [seek] [open] (all by default).
#include "MVPlayer.h"
#include "MVMediaInfo.h"
#include "MVPlayerDisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kSeeks = 50;
constexpr int kOpenRuns = 7;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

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

void benchPlayback(const QString& path, double fps, double seconds)
{
    QElapsedTimer clock;
    clock.start();
    TimingDisplay display(clock);
    MVPlayer player;
    player.setDisplay(&display);
    player.showVideo();
    const double cpuBefore = cpuSeconds();
    const qint64 wallBefore = clock.nsecsElapsed();
    player.flushWithItem(itemFor(path));
    runUntil([&] { return player.playbackFinished(); }, int(seconds * 1000) + 30000);
    const double wall = (clock.nsecsElapsed() - wallBefore) / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;

    const int due = int(std::llround(seconds * fps));
    const double period = 1.0 / fps;
    std::vector<double> lateness;
    int onTime = 0;
    if (!display.shown.empty()) {
        // Each picture is due when the clock reaches its time, counted from the first.
        const Presented first = display.shown.front();
        for (const Presented& p : display.shown) {
            const double late = (p.atNs - first.atNs) / 1e9 - (p.pts - first.pts);
            lateness.push_back(late * 1000);
            if (std::fabs(late) <= period / 2)
                ++onTime;
        }
    }
    std::printf("playback of %.0f s at %.0f fps (1920x1080 H.264):\n", seconds, fps);
    std::printf("  pictures due %d, presented %zu, on time (within half a picture) %d, dropped %d\n", due,
                display.shown.size(), onTime, due - int(display.shown.size()));
    std::printf("  lateness ms: median %.2f, 95th %.2f, worst %.2f\n", percentile(lateness, 0.5),
                percentile(lateness, 0.95), percentile(lateness, 1.0));
    std::printf("  wall %.2f s, CPU %.2f s: %.0f%% of one core (decoding, conversion to RGB, sound, clock)\n", wall,
                cpu, 100 * cpu / wall);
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

double runWall(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setStandardOutputFile(QProcess::nullDevice());
    proc.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    proc.start(program, args);
    if (!proc.waitForFinished(60000) || proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

void benchOpening(const QString& path, double fps)
{
    std::vector<double> ours;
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
    }
    std::printf("opening %s (1920x1080 H.264), median of %d runs:\n", qPrintable(QFileInfo(path).fileName()),
                kOpenRuns);
    std::printf("  MVPlayer, flushWithItem to the first picture on the display: %.1f ms\n", percentile(ours, 0.5));

    // ffplay has no way to stop after one picture: it plays one picture's
    // length and ends, so its time is an upper bound that includes starting
    // the process, SDL and its window.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SDL_VIDEODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    const QString ffplay = QStandardPaths::findExecutable(QStringLiteral("ffplay"));
    std::vector<double> theirs;
    for (int i = 0; ffplay.size() && i < kOpenRuns; ++i) {
        const double ms = runWall(ffplay,
                                  {"-hide_banner", "-loglevel", "error", "-autoexit", "-t",
                                   QString::number(1.0 / fps, 'f', 4), path},
                                  env);
        if (ms >= 0)
            theirs.push_back(ms);
    }
    if (theirs.empty())
        std::printf("  ffplay -autoexit: not usable here\n");
    else
        std::printf("  ffplay -autoexit -t <one picture> (SDL dummy driver), whole run: %.1f ms\n",
                    percentile(theirs, 0.5));

    std::vector<double> decoded;
    for (int i = 0; i < kOpenRuns; ++i) {
        const double ms = runWall(QStringLiteral(VELMO_FFMPEG),
                                  {"-hide_banner", "-loglevel", "error", "-i", path, "-frames:v", "1", "-f", "null",
                                   "-"},
                                  QProcessEnvironment::systemEnvironment());
        if (ms >= 0)
            decoded.push_back(ms);
    }
    std::printf("  ffmpeg -frames:v 1 -f null -, whole run: %.1f ms\n", percentile(decoded, 0.5));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FFMpegInit();
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString playClip = dir.filePath(QStringLiteral("play1080p60.mp4"));
    const QString seekClip = dir.filePath(QStringLiteral("seek1080p30.mp4"));
    std::printf("making the clips...\n");
    std::fflush(stdout);
    const QStringList x264{"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"};
    if (!makeClip(playClip, QStringList{"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=60:duration=10", "-f",
                                        "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=10"}
                                + x264 + QStringList{"-c:a", "aac"})
        || !makeClip(seekClip, QStringList{"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=20"} + x264
                                   + QStringList{"-g", "250", "-keyint_min", "250", "-sc_threshold", "0"}))
        return 1;

    const QStringList parts = argc > 1 ? app.arguments().mid(1) : QStringList{"play", "seek", "open"};
    if (parts.contains(QStringLiteral("play")))
        benchPlayback(playClip, 60, 10);
    if (parts.contains(QStringLiteral("seek")))
        benchSeeks(seekClip, 30, 20);
    if (parts.contains(QStringLiteral("open")))
        benchOpening(playClip, 60);
    return 0;
}
