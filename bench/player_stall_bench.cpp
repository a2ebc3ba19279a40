// The main thread's longest stretch away from its event loop while clips play
// in the real video view, in a 1280 by 720 window, on two kinds of stream:
//  - users': H.264 at the medium preset (CABAC, B-frames) with AAC sound,
//    sounding through the real output when the machine has one;
//  - light: H.264 at the ultrafast preset (no CABAC, no B-frames), sound to a
//    null output that keeps the real rate;
// and two roads:
//  - preview: a 4K (3840x2160) and an 8K (7680x4320) clip played to their end
//    in a preview view (mode 0), then a snapshot of the last picture;
//  - sheet: a short 8K clip replayed in a loop in an edit view (mode 1), the
//    way the edit sheet replays its item: at every end the player is stopped
//    and a new one made for the item, which is sought to its start, paused and
//    started again a moment later.
// The stall sampler (BenchSupport.h) judges the longest stretch between two
// turns of the loop as it happened (wall; goal: at most 16 ms on a quiet
// machine), with the thread's time on a CPU and its wait for one in it, the
// longest less that wait, the slowest events, the whole process's CPU per
// second of playback, and the machine's load. The same roads through the
// application's own windows: bench_responsive.
//
//   build/bin/bench_player_stall [preview] [sheet] [users] [light] [restarts N] (all, 12 restarts by default)
#include "AllocatorTuning.h"
#include "KTMedia.h"
#include "KTAudioPlayView.h"
#include "KTMediaPlayer.h"
#include "KTVideoPlayView.h"
#include "MVMediaInfo.h"
#include "MVNullAudioOutput.h"
#include "MVPlayer.h"
#include "PreviewSnapshot.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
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
#include <QWindow>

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

constexpr int kDefaultRestarts = 12;
// As the edit sheet waits before it starts a replayed item.
constexpr int kLaterSeekMs = 200;

bool makeClip(const QString& path, const QString& size, int fps, double seconds, const char* preset)
{
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    const QString duration = QString::number(seconds, 'f', 2);
    ffmpeg.start(QStringLiteral(VELMO_FFMPEG),
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(fps).arg(duration), "-f",
                  "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(duration),
                  "-c:v", "libx264", "-preset", preset, "-pix_fmt", "yuv420p", "-c:a", "aac", path});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAll().constData());
        return false;
    }
    return true;
}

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

// The sampler and the timing of events, from start to stop; the line it
// prints adds the whole process's CPU per second of playback.
class Recording {
public:
    explicit Recording(BenchTimingApplication& app)
        : m_app(app)
    {
        m_app.startRecording();
        watch.start();
    }
    void stop()
    {
        watch.stop();
        m_app.stopRecording();
    }
    void print(const QString& label, double mediaSeconds)
    {
        std::printf("  %s\n", qPrintable(label));
        watch.print("");
        if (mediaSeconds > 0)
            std::printf("  %-34s the whole process's CPU per second of playback %.2f s (the main thread's %.2f s)\n",
                        "", watch.processCpu() / mediaSeconds, watch.threadCpu() / mediaSeconds);
        else
            std::printf("  %-34s the whole process's CPU %.2f s (the main thread's %.2f s)\n", "", watch.processCpu(),
                        watch.threadCpu());
        m_app.printSlowest(5);
        std::fflush(stdout);
    }
    StallWatch watch;

private:
    BenchTimingApplication& m_app;
};

bool finished(KTMediaPlayer& mp)
{
    MVPlayer* p = mp.player();
    return !p || p->playbackFinished() || p->playbackState() == MVPlayer::MVPlaybackStateInterrupted;
}

// The window is on screen and has settled before anything is recorded, as a
// user's window already is: a new window's first exposure pays for its fresh
// backing store once, which is not what playing costs.
void showAndSettle(QWidget& window)
{
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
}

// A snapshot of the picture on screen, taken as the preview's snapshot
// command takes it (the picture is converted, encoded and written off the
// main thread, and the main thread hears when it is written). Judged from
// the command until it is heard, and the file must be there, a JPEG.
void benchSnapshot(BenchTimingApplication& app, KTMediaPlayer& mp, const KTMediaPtr& item)
{
    // Named after the item's output name, which the list gives it.
    item->setStrOutFileName(QStringLiteral("snapshot"));
    PreviewSnapshot snapshot;
    if (!snapshot.canTake(&mp, item)) {
        std::printf("  %-34s no picture on screen to take a snapshot of\n", "");
        return;
    }
    QObject context;
    QString path, heardPath;
    bool heard = false, written = false;
    QElapsedTimer sinceCommand;
    Recording recording(app);
    QMetaObject::invokeMethod(
        &context,
        [&] {
            sinceCommand.start();
            path = snapshot.take(mp, item, &context, [&](const QString& p, bool ok) {
                heardPath = p;
                written = ok;
                heard = true;
            });
            if (path.isEmpty())
                heard = true; // no name to write under: nothing will be heard
        },
        Qt::QueuedConnection);
    runUntil(mp, [&] { return heard; }, 120000);
    const double tookMs = sinceCommand.isValid() ? sinceCommand.nsecsElapsed() / 1e6 : -1;
    recording.stop();
    QFile file(heardPath);
    const bool jpeg = written && file.open(QIODevice::ReadOnly) && file.read(2) == QByteArray("\xff\xd8", 2);
    recording.print(QStringLiteral("a snapshot of the last picture: from the command to hearing it written %1 ms; %2")
                        .arg(tookMs, 0, 'f', 0)
                        .arg(jpeg ? QStringLiteral("the file was written (%1 bytes)").arg(file.size())
                                  : path.isEmpty() ? QStringLiteral("NO NAME TO WRITE UNDER")
                                  : heard          ? QStringLiteral("NO JPEG WRITTEN")
                                                   : QStringLiteral("NOT HEARD IN 120 S")),
                    0);
    if (!heardPath.isEmpty())
        QFile::remove(heardPath);
}

void benchPreview(BenchTimingApplication& app, const QString& label, const QString& path, double seconds)
{
    const KTMediaPtr item = probedItem(path);
    if (!item) {
        std::printf("  %s: could not be probed\n", qPrintable(label));
        return;
    }
    QWidget window;
    window.resize(1280, 720);
    showAndSettle(window);
    KTMediaPlayer mp;
    mp.setPlayerMode(0);
    Recording recording(app);
    mp.flushPlayerWithMedia(item);
    embed(mp, window);
    const bool ended = runUntil(mp, [&] { return finished(mp); }, int(seconds * 1000) + 60000);
    recording.stop();
    recording.print(label, seconds);
    if (!ended)
        std::printf("  %s did not play to its end\n", qPrintable(label));
    benchSnapshot(app, mp, item);
    mp.stopPlayer();
}

void benchSheet(BenchTimingApplication& app, const QString& label, const QString& path, double seconds, int restarts)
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
    showAndSettle(window);
    Recording recording(app);
    show();
    int done = 0;
    for (; done < restarts; ++done) {
        if (!runUntil(mp, [&] { return !later.isActive() && finished(mp); }, int(seconds * 1000) + 60000))
            break;
        show();
    }
    runUntil(mp, [&] { return !later.isActive() && finished(mp); }, int(seconds * 1000) + 60000);
    mp.stopPlayer();
    recording.stop();
    recording.print(QStringLiteral("%1, %2 restarts").arg(label).arg(done), seconds * (done + 1));
}

// How sound is played for a kind of stream.
void useSound(bool real)
{
    if (real)
        MVPlayer::setAudioOutputFactory({}); // the player's own choice: the real output when there is one
    else
        MVPlayer::setAudioOutputFactory(
            [] { return std::unique_ptr<MVAudioOutput>(std::make_unique<MVNullAudioOutput>()); });
}

} // namespace

int main(int argc, char** argv)
{
    AllocatorTuning::apply();
    useOffscreenWithoutScreen();
    BenchTimingApplication app(argc, argv);
    FFMpegInit();
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // Settings of the bench's own; snapshots go into its folder.
    UserDefaults::useStoreFile(dir.filePath("settings.ini"));
    QDir().mkpath(dir.filePath("snapshots"));
    UserDefaults::standardUserDefaults().setObject(QLatin1String(SettingsKeys::AppSnapShotFolderKey),
                                                   dir.filePath("snapshots"));
    const QStringList args = app.arguments().mid(1);
    int restarts = kDefaultRestarts;
    const qsizetype at = args.indexOf(QStringLiteral("restarts"));
    if (at >= 0 && at + 1 < args.size())
        restarts = std::max(1, args[at + 1].toInt());
    const auto picked = [&](const char* a, const char* b) {
        const bool none = !args.contains(QLatin1String(a)) && !args.contains(QLatin1String(b));
        return std::pair{none || args.contains(QLatin1String(a)), none || args.contains(QLatin1String(b))};
    };
    const auto [preview, sheet] = picked("preview", "sheet");
    const auto [users, light] = picked("users", "light");

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    const QString realSound = device.isNull() ? QStringLiteral("no sound device here: a null output at the real rate")
                                              : QStringLiteral("the real output, %1").arg(device.description());
    struct Kind {
        const char* name;
        const char* preset;
        bool realSound;
        QString sound;
    };
    std::vector<Kind> kinds;
    if (users)
        kinds.push_back({"users' stream (H.264 medium preset, B-frames, AAC)", "medium", true, realSound});
    if (light)
        kinds.push_back({"light stream (H.264 ultrafast, AAC)", "ultrafast", false,
                         QStringLiteral("a null output at the real rate")});
    constexpr double k4kSeconds = 6, k8kSeconds = 4, kLoopSeconds = 1;
    std::printf("the main thread's longest stretch between event-loop turns (%s platform, 1280x720 window, %d cores)\n",
                qPrintable(QGuiApplication::platformName()), QThread::idealThreadCount());
    for (const Kind& kind : kinds) {
        std::printf("%s, sound: %s; making the clips... (load %s)\n", kind.name, qPrintable(kind.sound),
                    loadAverage().constData());
        std::fflush(stdout);
        const QString tag = QString::fromLatin1(kind.preset);
        const QString clip4k = dir.filePath(tag + "-play4k.mp4"), clip8k = dir.filePath(tag + "-play8k.mp4"),
                      loop8k = dir.filePath(tag + "-loop8k.mp4");
        if ((preview
             && (!makeClip(clip4k, "3840x2160", 30, k4kSeconds, kind.preset)
                 || !makeClip(clip8k, "7680x4320", 25, k8kSeconds, kind.preset)))
            || (sheet && !makeClip(loop8k, "7680x4320", 25, kLoopSeconds, kind.preset)))
            return 1;
        useSound(kind.realSound);
        if (preview) {
            std::printf(" preview (load before %s)\n", loadAverage().constData());
            benchPreview(app, QStringLiteral("4K30, %1 s").arg(k4kSeconds), clip4k, k4kSeconds);
            benchPreview(app, QStringLiteral("8K25, %1 s").arg(k8kSeconds), clip8k, k8kSeconds);
        }
        if (sheet) {
            std::printf(" edit sheet's loop (load before %s)\n", loadAverage().constData());
            benchSheet(app, QStringLiteral("8K %1 s clip").arg(kLoopSeconds), loop8k, kLoopSeconds, restarts);
        }
    }
    std::printf(" load after: %s\n", loadAverage().constData());
    return 0;
}
