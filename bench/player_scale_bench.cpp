// What playing costs against decoding alone: the player's CPU time per
// second of playback, its view painting every picture at 640 by 360 (as the
// main window shows it), against the CPU time of `ffmpeg -i clip -f null -`
// (decoding only) on the same clip, at 1080p60 and 4K30, made as the streams
// users have are made (H.264 at x264's medium preset, with B-frames, and AAC
// sound). Two runs of the
// player: pictures scaled to the drawn size (what the view asks for), and
// pictures converted whole (no draw size), for comparison.
// Goal: the first at most 1.15 times ffmpeg's decode-only CPU. Beside it,
// ffmpeg decoding at the clip's own pace (-re), as a player must: on a
// machine whose cores slow down or go cold between pictures, that alone costs
// more than decoding flat out.
// Arguments pick the clips: bench_player_scale [1080p60] [2160p30] [drawn];
// `bench_player_scale --play FILE` only plays FILE at the drawn size (to time
// the whole process against another command, or to profile it).
#include "AllocatorTuning.h"
#include "MVMediaInfo.h"
#include "MVPlayer.h"
#include "MVPlayerDisplay.h"
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFfmpegRuns = 3;
constexpr int kPlayerRuns = 3; // of the drawn-size player: one run alone swings by a tenth

bool runFfmpeg(const QStringList& args)
{
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral(VELMO_FFMPEG), QStringList{"-hide_banner", "-loglevel", "error"} + args);
    if (!ffmpeg.waitForFinished(1200000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAll().constData());
        return false;
    }
    return true;
}

// Paints every picture into a 640 by 360 surface, the way the view does.
class PaintingDisplay : public MVPlayerDisplay {
public:
    PaintingDisplay()
        : m_surface(640, 360, QImage::Format_RGB32)
    {
    }
    void presentFrame(const MVVideoFrame& frame) override
    {
        ++presented;
        QPainter painter(&m_surface);
        painter.fillRect(m_surface.rect(), Qt::black);
        painter.drawImage(QRectF(m_surface.rect()), frame.image, QRectF(frame.image.rect()));
        lastSize = frame.image.size();
    }
    void drawAudioSamples(const QVector<float>&) override {}
    void flushDisplay() override {}
    void playerGone(MVPlayer*) override {}

    int presented = 0;
    QSize lastSize;

private:
    QImage m_surface;
};

struct PlayerRun {
    double cpu = 0;
    int presented = 0;
    QSize pictureSize;
};

PlayerRun playOnce(const QString& path, QSize drawSize)
{
    PaintingDisplay display;
    MVPlayer player;
    player.setDisplay(&display);
    player.showVideo();
    player.setDrawSize(drawSize);
    auto item = KTMedia::create();
    item->setFilePath(path);
    QEventLoop loop;
    QObject::connect(&player, &MVPlayer::stateChanged, &loop, [&] {
        if (player.playbackFinished() || player.playbackState() == MVPlayer::MVPlaybackStateInterrupted)
            loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    const double before = cpuSeconds(RUSAGE_SELF);
    player.flushWithItem(item);
    loop.exec();
    PlayerRun run;
    run.cpu = cpuSeconds(RUSAGE_SELF) - before;
    run.presented = display.presented;
    run.pictureSize = display.lastSize;
    return run;
}

double ffmpegDecodeCpu(const QString& path, const QStringList& threads)
{
    std::vector<double> runs;
    for (int i = 0; i < kFfmpegRuns; ++i) {
        const double before = cpuSeconds(RUSAGE_CHILDREN);
        if (!runFfmpeg(threads + QStringList{"-i", path, "-f", "null", "-"}))
            return -1;
        runs.push_back(cpuSeconds(RUSAGE_CHILDREN) - before);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// ffmpeg's own start (loading its libraries), without any clip.
double ffmpegStartCpu()
{
    std::vector<double> runs;
    for (int i = 0; i < kFfmpegRuns; ++i) {
        const double before = cpuSeconds(RUSAGE_CHILDREN);
        if (!runFfmpeg({"-version"}))
            return 0;
        runs.push_back(cpuSeconds(RUSAGE_CHILDREN) - before);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

bool g_drawnOnly = false;

void benchClip(const QString& dir, const char* name, const QString& size, int fps, int duration)
{
    const QString path = dir + QStringLiteral("/%1.mp4").arg(QString::fromLatin1(name));
    std::printf("making %s (%s at %d fps, %d s, H.264 medium preset with B-frames, and AAC)...\n", name, qPrintable(size), fps, duration);
    std::fflush(stdout);
    if (!runFfmpeg({"-y", "-f", "lavfi", "-i",
                    QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(fps).arg(duration), "-f",
                    "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(duration),
                    "-c:v", "libx264", "-preset", "medium", "-pix_fmt", "yuv420p", "-c:a", "aac", path}))
        return;
    // The floor: the cheaper of ffmpeg on all threads and on one (the
    // player decodes light streams on one).
    const double decodeAll = g_drawnOnly ? 0.0 : ffmpegDecodeCpu(path, {}) / duration;
    const double decodeOne = g_drawnOnly ? 0.0 : ffmpegDecodeCpu(path, {"-threads", "1"}) / duration;
    const double decode = std::min(decodeAll, decodeOne);
    // A player decodes at the clip's own pace, waking for every few
    // pictures: ffmpeg doing the same (-re) shows what that pacing costs the
    // decoder itself, with nothing of ours in it.
    const double decodePaced = g_drawnOnly ? 0.0 : ffmpegDecodeCpu(path, {"-re", "-threads", "1"}) / duration;
    // The floors count ffmpeg's whole process, its start (loading its
    // libraries: a third of a second here) included; the player's figures
    // start at the open of the clip, in a process already running (as the
    // application plays one clip after another). So the verdict takes
    // ffmpeg's start out of its floors: what is judged is the cost of
    // playing against the cost of decoding, per second of the clip.
    const double ffmpegStart = g_drawnOnly ? 0.0 : ffmpegStartCpu() / duration;
    const double floorFlat = std::max(0.0, decode - ffmpegStart);
    const double floorPaced = std::max(0.0, decodePaced - ffmpegStart);
    const int due = fps * duration;
    std::vector<PlayerRun> drawnRuns;
    for (int i = 0; i < kPlayerRuns; ++i)
        drawnRuns.push_back(playOnce(path, QSize(640, 360)));
    std::vector<PlayerRun> byCpu = drawnRuns;
    std::sort(byCpu.begin(), byCpu.end(), [](const PlayerRun& a, const PlayerRun& b) { return a.cpu < b.cpu; });
    const PlayerRun drawn = byCpu[byCpu.size() / 2];
    const PlayerRun whole = g_drawnOnly ? PlayerRun{} : playOnce(path, QSize());
    std::printf("%s:\n", name);
    std::printf("  ffmpeg -i clip -f null - (decoding only), median of %d: %.3f s CPU per second of clip "
                "(all threads %.3f, one %.3f), its start (ffmpeg -version, %.3f) left out: %.3f\n",
                kFfmpegRuns, decode, decodeAll, decodeOne, ffmpegStart, floorFlat);
    std::printf("  ffmpeg -re -threads 1 -i clip -f null - (decoding at the clip's pace), median of %d: %.3f s CPU per "
                "second of clip, its start left out: %.3f, %.2f times the above\n",
                kFfmpegRuns, decodePaced, floorPaced, floorFlat > 0 ? floorPaced / floorFlat : 0.0);
    for (const auto& [label, run] : {std::pair{"pictures at the drawn size (median of 3 runs)", drawn},
                                     std::pair{"whole pictures", whole}})
        std::printf("  player, %s (%dx%d), %d of %d pictures painted (%d dropped) at 640x360: %.3f s CPU per second"
                    " of playback, %.2f times ffmpeg's, %.2f times ffmpeg's at the clip's pace (starts left out)\n",
                    label, run.pictureSize.width(), run.pictureSize.height(), run.presented, due,
                    std::max(0, due - run.presented), run.cpu / duration,
                    floorFlat > 0 ? run.cpu / duration / floorFlat : 0.0,
                    floorPaced > 0 ? run.cpu / duration / floorPaced : 0.0);
    // The first run of a process also pays for fresh pages that later runs
    // find in the heap: every run is shown.
    std::printf("  drawn-size runs in order:");
    for (const PlayerRun& run : drawnRuns)
        std::printf(" %.3f (x%.2f, %d dropped)", run.cpu / duration,
                    floorFlat > 0 ? run.cpu / duration / floorFlat : 0.0, std::max(0, due - run.presented));
    std::printf(" s CPU per second\n");
    std::printf("  goal: the drawn-size player at most 1.15 times ffmpeg's, starts left out\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    AllocatorTuning::apply();
    QCoreApplication app(argc, argv);
    FFMpegInit();
    if (argc == 3 && app.arguments().at(1) == QStringLiteral("--play")) {
        const PlayerRun run = playOnce(app.arguments().at(2), QSize(640, 360));
        std::printf("%d pictures painted, %.3f s CPU\n", run.presented, run.cpu);
        return run.presented > 0 ? 0 : 1;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // "drawn": only the player at the drawn size (for profiling).
    g_drawnOnly = app.arguments().contains(QStringLiteral("drawn"));
    const QStringList parts = argc > 1 ? app.arguments().mid(1) : QStringList{"1080p60", "2160p30"};
    if (parts.contains(QStringLiteral("1080p60")))
        benchClip(dir.path(), "1080p60", QStringLiteral("1920x1080"), 60, 10);
    if (parts.contains(QStringLiteral("2160p30")))
        benchClip(dir.path(), "2160p30", QStringLiteral("3840x2160"), 30, 10);
    return 0;
}
