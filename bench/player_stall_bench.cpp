// The main thread's longest stretch away from its event loop while clips play
// in the real video view, in a 1280 by 720 window:
//  - preview: a 4K (3840x2160) and an 8K (7680x4320) H.264 clip played to
//    their end in a preview view (mode 0);
//  - sheet: a short 8K clip replayed in a loop in an edit view (mode 1), the
//    way the edit sheet replays its item: at every end the player is stopped
//    and a new one made for the item, which is sought to its start, paused and
//    started again a moment later.
// A 1 ms timer on the main thread records the gaps between its ticks: the
// longest gap is the longest stretch the loop was away from its wait (goal:
// under 16 ms on a quiet machine). Beside it: the main thread's own CPU time
// in that gap and its wait for a CPU, and the longest gap less its wait for
// a CPU (on a busy machine the steadier figure: what is left is the work
// and the waits of the program itself), gaps over 16 ms, the slowest events the main thread handled, the CPU
// of the other threads (decoding, converting) per second of playback, and
// the machine's load.
//
//   build/bin/bench_player_stall [preview] [sheet] [restarts N] (both, 12 restarts by default)
#include "AllocatorTuning.h"
#include "KTMedia.h"
#include "KTAudioPlayView.h"
#include "KTMediaPlayer.h"
#include "KTVideoPlayView.h"
#include "MVMediaInfo.h"
#include "MVNullAudioOutput.h"
#include "MVPlayer.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMetaEnum>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr double kLimitMs = 16.0;
constexpr int kDefaultRestarts = 12;
// As the edit sheet waits before it starts a replayed item.
constexpr int kLaterSeekMs = 200;

// The calling thread's time spent waiting for a CPU (runnable, not running)
// so far, in ms, from the kernel's schedstat: on a busy machine a stretch
// is partly the load's doing.
double runQueueMs()
{
    // Opened once (for the main thread, the only caller): read again from
    // the start, it is current.
    static const int fd = ::open(QStringLiteral("/proc/self/task/%1/schedstat").arg(gettid()).toLatin1().constData(),
                                 O_RDONLY | O_CLOEXEC);
    char text[128] = {};
    const ssize_t n = fd >= 0 ? ::pread(fd, text, sizeof text - 1, 0) : -1;
    unsigned long long cpu = 0, wait = 0;
    if (n > 0 && std::sscanf(text, "%llu %llu", &cpu, &wait) == 2)
        return wait / 1e6;
    return 0;
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

bool makeClip(const QString& path, const QString& size, int fps, double seconds)
{
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    const QString duration = QString::number(seconds, 'f', 2);
    ffmpeg.start(QStringLiteral(VELMO_FFMPEG),
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(fps).arg(duration), "-f",
                  "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(duration),
                  "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", path});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAll().constData());
        return false;
    }
    return true;
}

// Times every event the main thread handles (the outermost only) and keeps
// the slowest, to tell where a stretch came from.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    struct Slow {
        double ms = 0;
        double cpuMs = 0;
        QString what;
    };

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!recording || m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadCpuSeconds();
        const QEvent::Type type = event->type();
        const QString what = describe(receiver, type);
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = timer.nsecsElapsed() / 1e6;
        if (ms >= kLimitMs)
            slow.push_back({ms, (threadCpuSeconds() - cpuBefore) * 1000, what});
        return result;
    }

    std::vector<Slow> slow;
    bool recording = false;

private:
    static QString describe(QObject* receiver, QEvent::Type type)
    {
        const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
        QString what = QStringLiteral("%1 to %2")
                           .arg(name ? QString::fromLatin1(name) : QString::number(int(type)),
                                QString::fromLatin1(receiver->metaObject()->className()));
        if (receiver->parent())
            what += QStringLiteral(" (in %1)").arg(QLatin1String(receiver->parent()->metaObject()->className()));
        return what;
    }

    int m_depth = 0;
};

// Ticks every millisecond on the main thread and keeps the gaps between
// ticks, each with the main thread's CPU time in it and its wait for a CPU.
class Watchdog {
public:
    void start()
    {
        m_gaps.clear();
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuSeconds();
        m_lastQueue = runQueueMs();
        m_cpuStart = cpuSeconds();
        m_mainStart = m_lastCpu;
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double cpu = threadCpuSeconds();
            const double queue = runQueueMs();
            m_gaps.push_back({(now - m_last) / 1e6, (cpu - m_lastCpu) * 1000, queue - m_lastQueue});
            m_last = now;
            m_lastCpu = cpu;
            m_lastQueue = queue;
        });
        m_timer.start();
    }

    void stop()
    {
        m_timer.stop();
        m_timer.disconnect();
        m_seconds = m_clock.nsecsElapsed() / 1e9;
        const double main = threadCpuSeconds() - m_mainStart;
        m_otherCpu = cpuSeconds() - m_cpuStart - main;
    }

    void print(const char* label, double mediaSeconds) const
    {
        Gap worst, worstOwn;
        int over = 0;
        std::vector<double> ms;
        for (const Gap& g : m_gaps) {
            ms.push_back(g.ms);
            if (g.ms > kLimitMs)
                ++over;
            if (g.ms > worst.ms)
                worst = g;
            if (g.ms - g.queueMs > worstOwn.ms - worstOwn.queueMs)
                worstOwn = g;
        }
        std::sort(ms.begin(), ms.end());
        const double p99 = ms.empty() ? 0 : ms[std::min(ms.size() - 1, size_t(0.99 * double(ms.size())))];
        std::printf("  %-30s longest stretch %.1f ms (on the CPU %.1f, waiting for a CPU %.1f), %d over %.0f ms in"
                    " %.1f s, 99th %.1f ms: %s\n",
                    label, worst.ms, worst.cpuMs, worst.queueMs, over, kLimitMs, m_seconds, p99,
                    worst.ms < kLimitMs ? "under the goal" : "OVER the goal");
        std::printf("  %-30s longest stretch less its wait for a CPU %.1f ms (on the CPU %.1f, blocked %.1f)\n", "",
                    worstOwn.ms - worstOwn.queueMs, worstOwn.cpuMs,
                    std::max(0.0, worstOwn.ms - worstOwn.queueMs - worstOwn.cpuMs));
        std::printf("  %-30s CPU of the other threads (decoding) per second of playback: %.2f s\n", "",
                    mediaSeconds > 0 ? m_otherCpu / mediaSeconds : 0.0);
    }

private:
    struct Gap {
        double ms = 0;
        double cpuMs = 0;
        double queueMs = 0;
    };
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_lastCpu = 0, m_lastQueue = 0, m_cpuStart = 0, m_mainStart = 0, m_otherCpu = 0, m_seconds = 0;
    std::vector<Gap> m_gaps;
};

KTMediaPtr probedItem(const QString& path)
{
    auto item = KTMedia::create();
    item->setFilePath(path);
    if (!MVMediaInfo::dumpMediaInfo(*item))
        return {};
    return item;
}

// Runs the loop until the condition holds, rechecked whenever the current
// player of `mp` reports a change and every 50 ms, or the time is up.
bool runUntil(KTMediaPlayer& mp, const std::function<bool()>& done, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QMetaObject::Connection watching;
    QPointer<MVPlayer> watched;
    const auto check = [&] {
        if (done())
            loop.quit();
    };
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (mp.player() != watched) {
            QObject::disconnect(watching);
            watched = mp.player();
            if (watched)
                watching = QObject::connect(watched, &MVPlayer::stateChanged, &loop, check, Qt::QueuedConnection);
        }
        check();
    });
    poll.start(50);
    if (!done())
        loop.exec();
    QObject::disconnect(watching);
    return done();
}

// The window the view sits in, as the main window's or the sheet's player box.
void embed(KTMediaPlayer& mp, QWidget& window)
{
    KTPlayerActionView* view = mp.playerView();
    if (view && view->parentWidget() != &window) {
        view->setParent(&window);
        view->setGeometry(window.rect());
        view->show();
    }
}

// The watchdog and the timing of events, from start to stop.
class Recording {
public:
    explicit Recording(TimingApplication& app)
        : m_app(app)
    {
        m_app.slow.clear();
        m_app.recording = true;
        watchdog.start();
    }
    void stop()
    {
        watchdog.stop();
        m_app.recording = false;
    }
    Watchdog watchdog;

private:
    TimingApplication& m_app;
};

bool finished(KTMediaPlayer& mp)
{
    MVPlayer* p = mp.player();
    return !p || p->playbackFinished() || p->playbackState() == MVPlayer::MVPlaybackStateInterrupted;
}

void benchPreview(TimingApplication& app, const QString& label, const QString& path, double seconds)
{
    const KTMediaPtr item = probedItem(path);
    if (!item) {
        std::printf("  %s: could not be probed\n", qPrintable(label));
        return;
    }
    QWidget window;
    window.resize(1280, 720);
    KTMediaPlayer mp;
    mp.setPlayerMode(0);
    Recording recording(app);
    mp.flushPlayerWithMedia(item);
    embed(mp, window);
    window.show();
    const bool ended = runUntil(mp, [&] { return finished(mp); }, int(seconds * 1000) + 60000);
    mp.stopPlayer();
    recording.stop();
    recording.watchdog.print(qPrintable(label), seconds);
    if (!ended)
        std::printf("  %s did not play to its end\n", qPrintable(label));
    // A snapshot (a user's command, not part of playing) converts the whole
    // last picture on the main thread.
    QElapsedTimer snapshot;
    snapshot.start();
    const QByteArray jpeg = mp.curDisplayingImageData();
    std::printf("  %-30s a snapshot of the last picture (whole, as JPEG): %.0f ms on the main thread\n", "",
                jpeg.isEmpty() ? -1.0 : snapshot.nsecsElapsed() / 1e6);
}

void benchSheet(TimingApplication& app, const QString& path, double seconds, int restarts)
{
    const KTMediaPtr item = probedItem(path);
    if (!item) {
        std::printf("  the sheet's clip could not be probed\n");
        return;
    }
    QWidget window;
    window.resize(1280, 720);
    KTMediaPlayer mp;
    mp.setPlayerMode(1);
    QTimer later;
    later.setSingleShot(true);
    later.setInterval(kLaterSeekMs);
    QObject::connect(&later, &QTimer::timeout, &later, [&] {
        MVPlayer* p = mp.player();
        if (!p)
            return;
        p->setPlaybackState(MVPlayer::MVPlaybackStatePaused);
        if (p->playbackState() != MVPlayer::MVPlaybackStatePaused)
            return;
        p->togglePlayPause();
        p->seekto(item->dTrimStart());
    });
    const auto show = [&] {
        mp.flushPlayerWithMedia(item);
        mp.player()->setVolume(128.0);
        embed(mp, window);
        mp.player()->seekto(item->dTrimStart());
        later.start();
    };
    Recording recording(app);
    show();
    window.show();
    int done = 0;
    for (; done < restarts; ++done) {
        if (!runUntil(mp, [&] { return !later.isActive() && finished(mp); }, int(seconds * 1000) + 60000))
            break;
        show();
    }
    runUntil(mp, [&] { return !later.isActive() && finished(mp); }, int(seconds * 1000) + 60000);
    mp.stopPlayer();
    recording.stop();
    const QString label = QStringLiteral("8K %1 s clip, %2 restarts").arg(seconds).arg(done);
    recording.watchdog.print(qPrintable(label), seconds * (done + 1));
}

void printSlowest(TimingApplication& app)
{
    std::sort(app.slow.begin(), app.slow.end(), [](const auto& a, const auto& b) { return a.ms > b.ms; });
    for (size_t i = 0; i < std::min<size_t>(5, app.slow.size()); ++i)
        std::printf("    slow event %.1f ms (%.1f on the CPU): %s\n", app.slow[i].ms, app.slow[i].cpuMs,
                    qPrintable(app.slow[i].what));
}

} // namespace

int main(int argc, char** argv)
{
    AllocatorTuning::apply();
    useOffscreenWithoutScreen();
    TimingApplication app(argc, argv);
    FFMpegInit();
    // Sound goes to a null output that plays at the real rate.
    MVPlayer::setAudioOutputFactory([] { return std::unique_ptr<MVAudioOutput>(std::make_unique<MVNullAudioOutput>()); });
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QStringList args = app.arguments().mid(1);
    int restarts = kDefaultRestarts;
    const qsizetype at = args.indexOf(QStringLiteral("restarts"));
    if (at >= 0 && at + 1 < args.size())
        restarts = std::max(1, args[at + 1].toInt());
    const bool all = !args.contains(QStringLiteral("preview")) && !args.contains(QStringLiteral("sheet"));
    const bool preview = all || args.contains(QStringLiteral("preview"));
    const bool sheet = all || args.contains(QStringLiteral("sheet"));

    std::printf("making the clips... (load %s)\n", loadAverage().constData());
    std::fflush(stdout);
    const QString clip4k = dir.filePath("play4k.mp4"), clip8k = dir.filePath("play8k.mp4"),
                  loop8k = dir.filePath("loop8k.mp4");
    constexpr double kPlaySeconds = 6, kLoopSeconds = 1;
    if ((preview && (!makeClip(clip4k, "3840x2160", 30, kPlaySeconds) || !makeClip(clip8k, "7680x4320", 25, kPlaySeconds)))
        || (sheet && !makeClip(loop8k, "7680x4320", 25, kLoopSeconds)))
        return 1;

    std::printf("the main thread's longest stretch between event-loop turns (%s platform, 1280x720 window):\n",
                qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);
    if (preview) {
        std::printf(" preview (load before %s)\n", loadAverage().constData());
        benchPreview(app, QStringLiteral("4K30 H.264, 6 s"), clip4k, kPlaySeconds);
        printSlowest(app);
        benchPreview(app, QStringLiteral("8K25 H.264, 6 s"), clip8k, kPlaySeconds);
        printSlowest(app);
    }
    if (sheet) {
        std::printf(" edit sheet's loop (load before %s)\n", loadAverage().constData());
        benchSheet(app, loop8k, kLoopSeconds, restarts);
        printSlowest(app);
    }
    std::printf(" load after: %s\n", loadAverage().constData());
    return 0;
}
