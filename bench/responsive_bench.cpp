// Responsiveness of the window's thread on the roads a user takes through the
// real windows (main window, menus, queue, preferences, edit sheet):
//  - batch: 8 generated clips converted 4 at a time while, as the user's
//    next action, a folder of N varied files (VariedMedia.h) loads;
//  - settings: a setting ticked and the Preferences pane switched while
//    another program holds the settings file's lock;
//  - playlist: 2 clips converted, finished files going to the playlist,
//    while another program holds the playlist's lock;
//  - failures: a folder of 20,000 empty files that all fail to load;
//  - snapshot: a snapshot of a paused 8K picture in the preview;
//  - sheet: the edit sheet replaying a short 8K clip.
// The 8K clip is a stream as users have them (H.264 at the medium preset,
// with B-frames, and sound); players sound through the real output when
// there is one.
//
// Judged on each road by the stall sampler on the window's thread: the
// longest stretch between two turns of its event loop as it happened (wall
// time), goal at most 16 ms on a quiet machine. Beside it: the thread's time
// on a CPU in that stretch and its wait for a CPU (the kernel's schedstat),
// the longest stretch less that wait (on a busy machine the steadier figure),
// the slowest events, and the machine's load. On X when a DISPLAY is set,
// else offscreen (QT_QPA_PLATFORM overrides).
//
//   build/bin/bench_responsive [N files for the batch, default 1000]
//       [batch] [settings] [playlist] [failures] [snapshot] [sheet]   (all by default)
#include "AlertPresenter.h"
#include "AllocatorTuning.h"
#include "AppController.h"
#include "AppPreferences.h"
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
#include "WindowRoads.h"

#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr int kJobs = 8;
constexpr int kParallel = 4;
constexpr int kDefaultFiles = 1000;
constexpr int kFailingFiles = 20000;
constexpr int kSheetReplays = 3;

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
    const bool ok = proc.waitForFinished(900000) && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
    if (!ok)
        std::fprintf(stderr, "ffmpeg failed: %s\n", proc.readAll().constData());
    return ok;
}

// A moving picture with a tone.
QStringList sources(const QString& size, int rate, double seconds)
{
    return {"-f", "lavfi", "-i", QString("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(seconds),
            "-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds)};
}

// The conversion batch with a load as the user's next action.
RoadResult batchRoad(BenchTimingApplication& app, MainWndController& main, AppController& controller,
                     const QStringList& jobPaths, const QString& loadDir, int fileCount, const QStringList& outDirs)
{
    const QString name = QStringLiteral("batch: %1 conversions %2 at a time, %3 files loaded alongside")
                             .arg(kJobs)
                             .arg(kParallel)
                             .arg(fileCount);
    main.clearLibraryDown();
    main.loadMediasWithPaths(jobPaths);
    if (!spinUntil([&] { return !main.isLoading(); }, 120000) || main.mediasCount() != kJobs)
        return RoadResult::notRun(name, QStringLiteral("the %1 clips did not load").arg(kJobs));
    const KTMediaPtr first = main.aryMedias()->mediaAt(0);
    if (first->strOutFileExt().isEmpty() || first->vOVCodecName().isEmpty())
        return RoadResult::notRun(name, QStringLiteral("the clips have no output profile"));
    app.paints.clear();
    RoadResult result = watchRoad(app, name, [&] {
        QElapsedTimer call;
        call.start();
        controller.convertDown();
        const double convertCallMs = call.nsecsElapsed() / 1e6;
        ConvertWndCtl* queue = controller.convertWindow();
        if (!queue || !queue->isBatchActive())
            return QStringLiteral("the conversions did not start");
        // The folder comes as the user's next action, an event of its own
        // after the convert command's; the queue sheet is up, so it goes
        // straight in.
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
        QElapsedTimer wall;
        wall.start();
        double batchEndedAt = -1, loadEndedAt = -1;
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
        int converted = 0;
        for (const QString& d : outDirs)
            converted += int(QDir(d).entryList(QDir::Files).size());
        return QStringLiteral("converted files: %1 of %2; loaded alongside: %3 of %4 (started during the batch: %5); "
                              "batch ended at %6 s, load at %7 s%8; the convert command took %9 ms, starting the "
                              "load %10 ms")
            .arg(converted)
            .arg(kJobs)
            .arg(main.mediasCount() - kJobs)
            .arg(fileCount)
            .arg(loadStarted ? "yes" : "no")
            .arg(batchEndedAt, 0, 'f', 2)
            .arg(loadEndedAt, 0, 'f', 2)
            .arg(ended ? "" : " (gave up waiting)")
            .arg(convertCallMs, 0, 'f', 1)
            .arg(loadCallMs, 0, 'f', 1);
    });
    for (const auto& [window, p] : app.paints)
        std::printf("  paints of %s: %d, first %.1f ms, slowest %.1f ms of the main thread's CPU\n",
                    window.constData(), p.count, p.first, p.slowest);
    if (main.mediasCount() != kJobs + fileCount)
        result.note += QStringLiteral(" [not every file loaded]");
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // The other program of the lock roads.
    if (argc == 3 && std::strcmp(argv[1], "--hold-lock") == 0)
        return holdLockUntilInputEnds(argv[2]);

    AllocatorTuning::apply();
    int fileCount = kDefaultFiles;
    QStringList roads;
    for (int i = 1; i < argc; ++i) {
        if (std::atoi(argv[i]) > 0)
            fileCount = std::atoi(argv[i]);
        else
            roads << QString::fromLocal8Bit(argv[i]);
    }
    const QStringList allRoads{"batch", "settings", "playlist", "failures", "snapshot", "sheet"};
    if (roads.isEmpty())
        roads = allRoads;
    for (const QString& road : roads)
        if (!allRoads.contains(road)) {
            std::fprintf(stderr, "unknown road %s (known: %s)\n", qPrintable(road), qPrintable(allRoads.join(' ')));
            return 2;
        }

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    isolateEnvironment(dir.path());
    useOffscreenWithoutScreen();

    BenchTimingApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The product's folders are made under the passwd home unless told.
    GlobalFun::setHomeDirectoryOverride(dir.filePath("home"));
    const QString settingsStore = dir.filePath("settings.ini");
    UserDefaults::useStoreFile(settingsStore);
    const QString videoOut = dir.filePath("out/video"), audioOut = dir.filePath("out/audio");
    const QString jobsDir = dir.filePath("jobs"), loadDir = dir.filePath("load");
    for (const QString& d : {videoOut, audioOut, jobsDir, loadDir})
        QDir().mkpath(d);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(QLatin1String(SettingsKeys::AppMaxConvertNumKey), kParallel);
    defaults.setObject(QLatin1String(SettingsKeys::AppVideoOutputFolderKey), videoOut);
    defaults.setObject(QLatin1String(SettingsKeys::AppAudioOutputFolderKey), audioOut);
    FFMpegInit();

    std::fprintf(stderr, "making the clips%s...\n",
                 roads.contains("batch") ? qPrintable(QStringLiteral(" and %1 files to load").arg(fileCount)) : "");
    const QString clip = dir.filePath("clip.mp4");
    if (!runFfmpeg(sources("320x240", 25, 10) + QStringList{"-c:v", "mpeg4", "-q:v", "5", "-c:a", "aac", "-shortest", clip}))
        return 1;
    QStringList jobPaths;
    for (int i = 1; i <= kJobs; ++i) {
        jobPaths << QString("%1/clip%2.mp4").arg(jobsDir).arg(i);
        QFile::copy(clip, jobPaths.last());
    }
    const QString clip8k = dir.filePath("clip8k.mp4");
    if ((roads.contains("snapshot") || roads.contains("sheet"))
        && !runFfmpeg(sources("7680x4320", 25, 1)
                      + QStringList{"-c:v", "libx264", "-preset", "medium", "-pix_fmt", "yuv420p", "-c:a", "aac", clip8k}))
        return 1;
    // Only kinds a folder walk takes, so that the list gets every file made.
    if (roads.contains("batch")
        && makeVariedMedia(loadDir, fileCount, ConvertOperation::ffmpegLaunchPath(), 4, GlobalFun::getSupportedFmts())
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
    AppPreferences preferences(&chooser, &workspace);
    main.show();
    spinUntil([] { return false; }, 500);

    std::printf("the window's thread: its longest stretch between event-loop turns per road (%s platform, goal "
                "%.0f ms on a quiet machine; %d cores, load %s)\n",
                qPrintable(QGuiApplication::platformName()), StallWatch::kGoalMs, QThread::idealThreadCount(),
                loadAverage().constData());
    std::fflush(stdout);
    WindowRoads window(RoadSetup{&app, &main, &controller, &preferences, dir.path(), settingsStore, jobPaths, clip8k,
                                 &alerts.titles});
    std::vector<RoadResult> results;
    for (const QString& road : roads) {
        if (road == "batch")
            results.push_back(batchRoad(app, main, controller, jobPaths, loadDir, fileCount, {videoOut, audioOut}));
        else if (road == "settings")
            results.push_back(window.settingsSaveWithLockHeld());
        else if (road == "playlist")
            results.push_back(window.conversionWithPlaylistLockHeld());
        else if (road == "failures")
            results.push_back(window.loadOfFailingFiles(kFailingFiles));
        else if (road == "snapshot")
            results.push_back(window.snapshotOfPaused8K());
        else if (road == "sheet")
            results.push_back(window.sheetReplaying8K(kSheetReplays));
    }
    for (const QString& title : std::as_const(alerts.titles))
        std::printf("alert: %s\n", qPrintable(title.left(120)));

    std::printf("\nsummary (load after %s): longest stretch, wall | the thread on a CPU in it | waiting for a CPU in it"
                " | longest less its wait | verdict (goal %.0f ms)\n",
                loadAverage().constData(), StallWatch::kGoalMs);
    bool allRan = true;
    for (const RoadResult& r : results) {
        if (!r.ran) {
            std::printf("  %-58s not run: %s\n", qPrintable(r.name), qPrintable(r.note));
            allRan = false;
            continue;
        }
        std::printf("  %-58s %7.1f ms | %7.1f ms | %7.1f ms | %7.1f ms | %s\n", qPrintable(r.name), r.longest.ms,
                    r.longest.cpuMs, r.longest.waitMs, r.own.ms - r.own.waitMs,
                    r.longest.ms <= StallWatch::kGoalMs ? "PASS" : "FAIL");
    }
    return allRan ? 0 : 1;
}
