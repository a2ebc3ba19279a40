// Responsiveness of the main thread: the real main window, menus and queue
// window convert 8 generated clips 4 at a time while a folder of 1000 varied
// files (VariedMedia.h: many containers, codecs, sizes and lengths, sound
// files among them) loads into the main list.
//
// Judged on the main thread's own CPU time (its thread CPU clock), not on
// time it spent waiting for a CPU on a busy machine:
// - every paint of a window (a window's update or its exposure, which paints
//   all its widgets) takes at most 16 ms of it;
// - between two ticks of a 10 ms timer it runs at most 16 ms.
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another (for
// instance xcb, under a virtual X display, to count what drawing on X costs).
// Also prints how late the ticks came (median, 99th percentile, longest, and
// the longest less the wait for a CPU), the slowest paint of each window, and
// the slowest events the main thread handled.
//
//   build/bin/bench_responsive [number of files to load, default 1000]
#include "AllocatorTuning.h"
#include "AlertPresenter.h"
#include "AppController.h"
#include "ConvertOperation.h"
#include "ConvertWndCtl.h"
#include "FileChooser.h"
#include "GlobalFun.h"
#include "KTMedia.h"
#include "MVMediaInfo.h"
#include "MacAppHelper.h"
#include "MainWndController.h"
#include "MediaListModel.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include "BenchSupport.h"
#include "VariedMedia.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QMenuBar>
#include <QMetaEnum>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <map>
#include <time.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kJobs = 8;
constexpr int kParallel = 4;
constexpr int kDefaultFiles = 1000;
constexpr int kTickMs = 10;
constexpr double kLimitMs = 16.0;
constexpr double kPaintLimitMs = 16.0;

// The windows' services: alerts answer their first button at once and are
// kept for the report; nothing is ever opened.
class QuietAlerts : public AlertPresenter {
public:
    void present(QWidget*, const Alert& alert, Answer answer) override
    {
        titles << alert.title;
        if (answer)
            answer(0);
    }
    QStringList titles;
};

class NoChooser : public FileChooser {
public:
    void chooseFiles(QWidget*, const QStringList&, Answer answer) override { answer({}); }
    void chooseFolder(QWidget*, Answer answer) override { answer({}); }
    void chooseFolders(QWidget*, const QString&, bool, Answer answer) override { answer({}); }
};

class NoWorkspace : public Workspace {
public:
    bool openURL(const QUrl&) override { return true; }
    bool openFolder(const QString&) override { return true; }
    bool selectFile(const QString&) override { return true; }
};

// HOME and the XDG folders point into the bench's own temporary folder, so
// nothing reaches the user's settings or files. Before Qt starts.
void isolateEnvironment(const QString& root)
{
    const struct {
        const char* var;
        const char* sub;
    } dirs[] = {{"HOME", "home"},           {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& d : dirs) {
        const QString path = root + QLatin1Char('/') + QLatin1String(d.sub);
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), 0700);
        qputenv(d.var, QFile::encodeName(path));
    }
}

bool runFfmpeg(const QStringList& args)
{
    QProcess proc;
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(ConvertOperation::ffmpegLaunchPath(), QStringList{"-v", "error", "-y"} + args);
    const bool ok = proc.waitForFinished(120000) && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
    if (!ok)
        std::fprintf(stderr, "ffmpeg failed: %s\n", proc.readAll().constData());
    return ok;
}

bool makeClip(const QString& path, const QString& size, int seconds)
{
    return runFfmpeg({"-f", "lavfi", "-i", QString("testsrc2=size=%1:rate=25:duration=%2").arg(size).arg(seconds),
                      "-f", "lavfi", "-i", QString("sine=frequency=440:duration=%1").arg(seconds), "-c:v", "mpeg4",
                      "-q:v", "5", "-c:a", "aac", "-shortest", path});
}

// Runs the event loop (the timer keeps ticking) until done() holds or the
// bound passes; answers whether done() held.
bool spinUntil(const std::function<bool()>& done, int boundMs)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    poll.start();
    if (!done())
        loop.exec();
    return done();
}

// Times every event the main thread dispatches (the outermost only, so a
// handler that spins the loop counts once) and keeps the slowest, to say
// where a stall came from.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    struct Slow {
        double ms = 0;
        double at = 0; // seconds on the clock
        QString what;
    };

    bool notify(QObject* receiver, QEvent* event) override
    {
        // Other threads deliver their own events through here too. Paints
        // are timed from the first window's first on.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (m_depth > 0) {
            // With VELMO_BENCH_PAINTS set, each widget's own paint that takes
            // a millisecond or more is written out, to tell which one is slow.
            static const bool tell = qEnvironmentVariableIsSet("VELMO_BENCH_PAINTS");
            if (!tell || event->type() != QEvent::Paint)
                return QApplication::notify(receiver, event);
            const double before = (threadCpuSeconds() * 1e3);
            const bool result = QApplication::notify(receiver, event);
            if ((threadCpuSeconds() * 1e3) - before >= 1.0)
                std::fprintf(stderr, "  widget paint %s \"%s\" %.1f ms\n", receiver->metaObject()->className(),
                             qPrintable(receiver->objectName()), (threadCpuSeconds() * 1e3) - before);
            return result;
        }
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const QEvent::Type type = event->type();
        const double cpuBefore = (threadCpuSeconds() * 1e3);
        const bool result = QApplication::notify(receiver, event);
        const double cpu = (threadCpuSeconds() * 1e3) - cpuBefore;
        --m_depth;
        const double ms = timer.nsecsElapsed() / 1e6;
        notePaint(receiver, type, cpu);
        if (!clock.isValid())
            return result;
        if (ms >= kReportMs) {
            const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
            QString what = QStringLiteral("%1 to %2")
                               .arg(name ? QString::fromLatin1(name) : QString::number(int(type)),
                                    QString::fromLatin1(receiver->metaObject()->className()));
            if (!receiver->objectName().isEmpty())
                what += QStringLiteral(" \"%1\"").arg(receiver->objectName());
            if (receiver->parent())
                what += QStringLiteral(" (in %1)").arg(QLatin1String(receiver->parent()->metaObject()->className()));
            what += QStringLiteral(", %1 ms of it on the CPU").arg(cpu, 0, 'f', 1);
            slow.push_back({ms, clock.nsecsElapsed() / 1e9 - ms / 1e3, what});
        }
        return result;
    }

    static constexpr double kReportMs = 20.0;
    QElapsedTimer clock; // started when the measured part begins
    std::vector<Slow> slow;

    // Per window: how many paints, the slowest and the first (main thread's
    // CPU ms).
    struct Paints {
        int count = 0;
        double first = -1;
        double slowest = 0;
    };
    std::map<QString, Paints> paints;

private:
    // A window paints all its widgets when it is exposed and on each update
    // it has gathered.
    void notePaint(QObject* receiver, QEvent::Type type, double cpuMs)
    {
        QString window;
        if (type == QEvent::UpdateRequest) {
            if (auto* widget = qobject_cast<QWidget*>(receiver); widget && widget->isWindow())
                window = QString::fromLatin1(widget->metaObject()->className());
        } else if (type == QEvent::Expose) {
            if (auto* handle = qobject_cast<QWindow*>(receiver)) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->windowHandle() == handle)
                        window = QString::fromLatin1(w->metaObject()->className());
            }
        }
        if (window.isEmpty())
            return;
        Paints& p = paints[window];
        if (qEnvironmentVariableIsSet("VELMO_BENCH_PAINTS") && cpuMs >= 1.0)
            std::fprintf(stderr, "paint %s %s %.1f ms\n", qPrintable(window), type == QEvent::Expose ? "expose" : "update", cpuMs);
        ++p.count;
        if (p.first < 0)
            p.first = cpuMs;
        p.slowest = std::max(p.slowest, cpuMs);
    }

    int m_depth = 0;
};

// The calling thread's time on a CPU and waiting in the run queue so far
// (the kernel's schedstat, in ns): a stall spent mostly waiting for a CPU
// was the machine's load, not the program's work.
struct ThreadUsage {
    double cpuMs = 0;
    double runQueueMs = 0;
};

ThreadUsage threadUsage()
{
    // Opened once: opening a file under /proc on every tick costs more than
    // the rest of the tick. Read again from the start, it is current.
    static const int fd = ::open(QStringLiteral("/proc/self/task/%1/schedstat").arg(gettid()).toLatin1().constData(),
                                 O_RDONLY | O_CLOEXEC);
    ThreadUsage usage;
    char text[128] = {};
    const ssize_t n = fd >= 0 ? ::pread(fd, text, sizeof text - 1, 0) : -1;
    unsigned long long cpu = 0, wait = 0;
    if (n > 0 && std::sscanf(text, "%llu %llu", &cpu, &wait) == 2)
        usage = {cpu / 1e6, wait / 1e6};
    return usage;
}

double percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    const size_t at = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
    return sorted[at];
}

} // namespace

int main(int argc, char** argv)
{
    AllocatorTuning::apply();
    const int fileCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultFiles;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    isolateEnvironment(dir.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TimingApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The product's folders are made under the passwd home unless told.
    GlobalFun::setHomeDirectoryOverride(dir.filePath("home"));
    UserDefaults::useStoreFile(dir.filePath("settings.ini"));
    const QString videoOut = dir.filePath("out/video"), audioOut = dir.filePath("out/audio");
    const QString jobsDir = dir.filePath("jobs"), loadDir = dir.filePath("load");
    for (const QString& d : {videoOut, audioOut, jobsDir, loadDir})
        QDir().mkpath(d);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(QLatin1String(SettingsKeys::AppMaxConvertNumKey), kParallel);
    defaults.setObject(QLatin1String(SettingsKeys::AppVideoOutputFolderKey), videoOut);
    defaults.setObject(QLatin1String(SettingsKeys::AppAudioOutputFolderKey), audioOut);
    FFMpegInit();

    std::fprintf(stderr, "making %d clips and %d files to load...\n", kJobs, fileCount);
    const QString clip = dir.filePath("clip.mp4");
    if (!makeClip(clip, "320x240", 10))
        return 1;
    QStringList jobPaths;
    for (int i = 1; i <= kJobs; ++i) {
        jobPaths << QString("%1/clip%2.mp4").arg(jobsDir).arg(i);
        QFile::copy(clip, jobPaths.last());
    }
    // Only kinds a folder walk takes, so that the list gets every file made.
    if (makeVariedMedia(loadDir, fileCount, ConvertOperation::ffmpegLaunchPath(), 4, GlobalFun::getSupportedFmts())
            .size()
        != fileCount)
        return 1;

    QuietAlerts alerts;
    NoChooser chooser;
    NoWorkspace workspace;
    MainWndController main(MainWndServices{&alerts, &workspace, &chooser});
    MacAppHelper helper(&workspace);
    AppController controller(&main, &helper);
    controller.buildMenus(main.menuBar());
    main.show();

    main.loadMediasWithPaths(jobPaths);
    if (!spinUntil([&] { return !main.isLoading(); }, 60000) || main.mediasCount() != kJobs) {
        std::fprintf(stderr, "the %d clips did not load (%d in the list)\n", kJobs, main.mediasCount());
        return 1;
    }
    // The loader fills each item from the default profile.
    const KTMediaPtr first = main.aryMedias()->mediaAt(0);
    if (first->strOutFileExt().isEmpty() || first->vOVCodecName().isEmpty()) {
        std::fprintf(stderr, "the clips have no output profile\n");
        return 1;
    }

    std::vector<double> lateness;
    lateness.reserve(100000);
    double worst = 0, worstAt = 0, batchEndedAt = -1, loadEndedAt = -1;
    ThreadUsage lastUsage, worstUsage;
    double worstOwn = 0, worstOwnAt = 0; // the longest lateness less its wait for a CPU
    double busiestCpu = 0, busiestCpuAt = 0, lastCpu = 0; // the main thread's CPU clock between two ticks
    QElapsedTimer wall, sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        const double late = std::max(0.0, sinceTick.nsecsElapsed() / 1e6 - kTickMs);
        sinceTick.restart();
        const ThreadUsage usage = threadUsage();
        if (late > worst) {
            worst = late;
            worstAt = wall.nsecsElapsed() / 1e9;
            worstUsage = {usage.cpuMs - lastUsage.cpuMs, usage.runQueueMs - lastUsage.runQueueMs};
        }
        const double own = std::max(0.0, late - (usage.runQueueMs - lastUsage.runQueueMs));
        if (own > worstOwn) {
            worstOwn = own;
            worstOwnAt = wall.nsecsElapsed() / 1e9;
        }
        const double cpu = (threadCpuSeconds() * 1e3);
        if (cpu - lastCpu > busiestCpu) {
            busiestCpu = cpu - lastCpu;
            busiestCpuAt = wall.nsecsElapsed() / 1e9;
        }
        lastCpu = cpu;
        lastUsage = usage;
        lateness.push_back(late);
    });

    QFile loadavg(QStringLiteral("/proc/loadavg"));
    const QByteArray loadAverage = loadavg.open(QIODevice::ReadOnly) ? loadavg.readLine().trimmed() : QByteArray("?");
    wall.start();
    app.clock.start();
    sinceTick.start();
    lastUsage = threadUsage();
    lastCpu = (threadCpuSeconds() * 1e3);
    tick.start();
    QElapsedTimer call;
    call.start();
    controller.convertDown();
    const double convertCallMs = call.nsecsElapsed() / 1e6;
    ConvertWndCtl* queue = controller.convertWindow();
    if (!queue || !queue->isBatchActive()) {
        std::fprintf(stderr, "the conversions did not start\n");
        return 1;
    }
    // The folder comes as the user's next action, an event of its own after
    // the convert command's. The queue sheet is up, so it goes straight in
    // rather than through the road for files opened from outside, which
    // waits for the sheet.
    double loadCallMs = -1;
    bool loadStarted = false;
    QMetaObject::invokeMethod(
        &main,
        [&] {
            call.restart();
            main.loadMediasWithPaths({loadDir});
            loadCallMs = call.nsecsElapsed() / 1e6;
            loadStarted = main.isLoading();
        },
        Qt::QueuedConnection);

    const bool ended = spinUntil(
        [&] {
            const double now = wall.nsecsElapsed() / 1e9;
            if (batchEndedAt < 0 && !queue->isBatchActive())
                batchEndedAt = now;
            if (loadEndedAt < 0 && loadCallMs >= 0 && !main.isLoading())
                loadEndedAt = now;
            return batchEndedAt >= 0 && loadEndedAt >= 0;
        },
        30 * 60 * 1000);
    tick.stop();
    const double total = wall.nsecsElapsed() / 1e9;

    std::vector<double> sorted = lateness;
    std::sort(sorted.begin(), sorted.end());
    const int converted = int(QDir(videoOut).entryList(QDir::Files).size() + QDir(audioOut).entryList(QDir::Files).size());
    const int loaded = main.mediasCount() - kJobs;
    std::printf("jobs: %d, %d at a time; files loaded alongside: %d of %d made (load started during the batch: %s)\n",
                kJobs, kParallel, loaded, fileCount, loadStarted ? "yes" : "no");
    std::printf("converted files: %d of %d; list: %d items\n", converted, kJobs, main.mediasCount());
    std::printf("batch ended at %.2f s, load ended at %.2f s, wall %.2f s%s\n", batchEndedAt, loadEndedAt, total,
                ended ? "" : " (gave up waiting)");
    for (const QString& title : std::as_const(alerts.titles))
        std::printf("alert: %s\n", qPrintable(title));
    std::printf("the convert command took %.1f ms, starting the load %.1f ms\n", convertCallMs, loadCallMs);
    std::printf("ticks: %zu (every %d ms)\n", sorted.size(), kTickMs);
    std::printf("lateness median: %.2f ms\n", percentile(sorted, 0.5));
    std::printf("lateness p99:    %.2f ms\n", percentile(sorted, 0.99));
    std::printf("lateness max:    %.2f ms (at %.2f s; in that interval the main thread ran %.1f ms and waited for "
                "a CPU %.1f ms)\n",
                worst, worstAt, worstUsage.cpuMs, worstUsage.runQueueMs);
    std::printf("lateness max less the wait for a CPU: %.2f ms (at %.2f s)\n", worstOwn, worstOwnAt);
    std::printf("load average at the start: %s\n", loadAverage.constData());
    double slowestPaint = 0;
    for (const auto& [window, p] : app.paints) {
        std::printf("paints of %s: %d, first %.1f ms, slowest %.1f ms of the main thread's CPU\n", qPrintable(window),
                    p.count, p.first, p.slowest);
        slowestPaint = std::max(slowestPaint, p.slowest);
    }
    std::printf("most CPU the main thread used between two ticks: %.1f ms (at %.2f s)\n", busiestCpu, busiestCpuAt);
    const bool paintsOk = slowestPaint <= kPaintLimitMs, stallsOk = busiestCpu <= kLimitMs;
    std::printf("%s on %s: slowest paint of a window %.1f ms (limit %.0f), longest run between ticks %.1f ms "
                "(limit %.0f), both of the main thread's own CPU\n",
                paintsOk && stallsOk && loaded == fileCount ? "PASS" : "FAIL", qPrintable(QGuiApplication::platformName()), slowestPaint, kPaintLimitMs, busiestCpu, kLimitMs);
    std::sort(app.slow.begin(), app.slow.end(), [](const auto& a, const auto& b) { return a.ms > b.ms; });
    for (size_t i = 0; i < std::min<size_t>(8, app.slow.size()); ++i)
        std::printf("slow event: %.1f ms at %.2f s: %s\n", app.slow[i].ms, app.slow[i].at, qPrintable(app.slow[i].what));
    return ended && loadStarted && loaded == fileCount ? 0 : 1;
}
