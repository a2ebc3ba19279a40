/*
 * Drives the application's windows through bench roads and times each under a StallWatch, with the
 * application recording its slow events. Each road first sets up what the user would have: a list
 * loaded by listOnly, a setting, or a lock held by a LockHolder. Only then does watchRoad run the
 * road's body, and afterwards the road undoes its setup. A LockHolder starts this same executable
 * with "--hold-lock", whose side is holdLockUntilInputEnds. spinUntil keeps the window's event
 * loop turning while a road waits, so the sampler's timer and the window's events go on being
 * handled.
 */
#include "WindowRoads.h"

#include "AppController.h"
#include "AppPreferences.h"
#include "ConvertWndCtl.h"
#include "MVPlayer.h"
#include "MVPreferencesWindow.h"
#include "MainPreviewCtl.h"
#include "MainWndController.h"
#include "ScriptBridgeHelper.h"
#include "SettingsKeys.h"
#include "TCRWndController.h"
#include "UserDefaults.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QToolBar>
#include <QWindow>

#include <sys/file.h>

namespace {

// Another program that holds an exclusive flock on a file for as long as
// this object lives (or until release).
class LockHolder {
public:
    // Starts the helper, then reads its output in steps of up to 100 ms until it has printed
    // "held". It gives up if 20 s pass or the helper exits first, and answers false in either
    // case, for instance when the helper could not open or lock the file.
    bool hold(const QString& path)
    {
        m_path = path;
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), path});
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        while (!said.contains("held") && waited.elapsed() < 20000 && m_proc.state() != QProcess::NotRunning) {
            m_proc.waitForReadyRead(100);
            said += m_proc.readAllStandardOutput();
        }
        return said.contains("held");
    }
    void release()
    {
        // The check lets release run twice, once by hand and again from the destructor, and also
        // covers a helper that never started.
        if (m_proc.state() == QProcess::NotRunning)
            return;
        // Closing our side ends the helper's input, so its read loop sees end of file, closes the
        // descriptor and so drops the flock. A helper still running after 10 s is killed, which
        // ends its lock as well.
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(10000)) {
            m_proc.kill();
            m_proc.waitForFinished(10000);
        }
    }
    ~LockHolder() { release(); }

private:
    QProcess m_proc;
    QString m_path;
};

// The condition is never true, so the event loop always runs for the full `ms`.
void settle(int ms)
{
    spinUntil([] { return false; }, ms);
}

// Makes the key text into the QString that UserDefaults::setObject takes.
QString setting(const char* key)
{
    return QString::fromLatin1(key);
}

} // namespace

// Polls `done` every 20 ms inside a local event loop and quits at the first true answer or when
// `boundMs` has passed. The check before exec skips the loop when the condition already holds. The
// answer is a fresh check, so a condition met just as the bound hit still counts as true.
// Detection can come up to one poll interval late.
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

// Recording starts before the watch and stops after it, so both cover the whole body. The body
// runs on this thread, and the road's own spinUntil calls are what let the sampler tick. The note,
// the watch's two lines and the three slowest events are printed and flushed at once.
RoadResult watchRoad(BenchTimingApplication& app, const QString& name, const std::function<QString()>& body)
{
    std::printf("%s (load %s)\n", qPrintable(name), loadAverage().constData());
    std::fflush(stdout);
    StallWatch watch;
    app.startRecording();
    watch.start();
    const QString note = body();
    watch.stop();
    app.stopRecording();
    RoadResult result;
    result.name = name;
    result.ran = true;
    result.note = note;
    result.longest = watch.longest();
    result.own = watch.longestOwn();
    result.over = watch.countOver();
    result.seconds = watch.seconds();
    std::printf("  %s\n", qPrintable(note));
    watch.print("");
    app.printSlowest(3);
    std::fflush(stdout);
    return result;
}

// Stops the preview and empties the list, then settles for 100 ms. With no paths it stops there
// and answers true. Otherwise it waits up to 5 minutes for the load and succeeds only if the list
// holds exactly as many items as were asked for.
bool WindowRoads::listOnly(const QStringList& paths)
{
    s.main->previewCtl()->stopDown();
    s.main->clearLibraryDown();
    settle(100);
    if (paths.isEmpty())
        return true;
    s.main->loadMediasWithPaths(paths);
    spinUntil([&] { return !s.main->isLoading(); }, 300000);
    return s.main->mediasCount() == paths.size();
}

// The road needs the checkbox and at least two toolbar panes: pane 1 and pane 0 are triggered in
// turn. The lock file sits beside the settings store, named with ".lock" added. The lock is taken
// before the watch begins, so every commit in the body meets a lock that another process holds.
RoadResult WindowRoads::settingsSaveWithLockHeld()
{
    const QString name = QStringLiteral("settings save, its lock held by another program");
    MVPreferencesWindow* window = s.preferences->window();
    window->showWindow();
    settle(500);
    auto* box = window->findChild<QCheckBox*>(QStringLiteral("chkSynciTunes"));
    const QList<QAction*> panes = window->toolbar()->actions();
    if (!box || panes.size() < 2)
        return RoadResult::notRun(name, QStringLiteral("the preferences have no playlist box or a single pane"));
    const QString lock = s.settingsStore + QStringLiteral(".lock");
    LockHolder holder;
    if (!holder.hold(lock))
        return RoadResult::notRun(name, QStringLiteral("the settings lock could not be taken"));
    RoadResult result = watchRoad(*s.app, name, [&] {
        // The user ticks a box and goes to the other pane and back, twice;
        // each switch commits the pane.
        for (int i = 0; i < 2; ++i) {
            box->click();
            settle(300);
            panes[1]->trigger();
            settle(300);
            panes[0]->trigger();
            settle(300);
        }
        // The last 2.5 s leave time for any save the final switch started to land inside the
        // watch.
        settle(2500);
        return QStringLiteral("ticked the playlist box and switched panes, twice");
    });
    // The helper is stopped before the lock file is removed.
    holder.release();
    QFile::remove(lock);
    window->close();
    settle(300);
    return result;
}

// Sync is turned on and the playlist file is created with an M3U header if it is missing. The
// helper then locks the playlist file itself rather than a separate ".lock" file. With fewer than
// two clips, mid gives fewer, and listOnly checks against that smaller count.
RoadResult WindowRoads::conversionWithPlaylistLockHeld()
{
    const QString name = QStringLiteral("conversion, the playlist's lock held by another program");
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(setting(SettingsKeys::AppBSyncToiTunesKey), true);
    const QString playlist = ScriptBridgeHelper::playlistFilePath(ScriptBridgeHelper::playlistName());
    QDir().mkpath(QFileInfo(playlist).absolutePath());
    if (!QFileInfo::exists(playlist)) {
        QFile file(playlist);
        if (file.open(QIODevice::WriteOnly))
            file.write("#EXTM3U\n");
    }
    const QStringList clips = s.clips.mid(0, 2);
    if (!listOnly(clips))
        return RoadResult::notRun(name, QStringLiteral("the clips did not load"));
    LockHolder holder;
    if (!holder.hold(playlist))
        return RoadResult::notRun(name, QStringLiteral("the playlist's lock could not be taken"));
    RoadResult result = watchRoad(*s.app, name, [&] {
        s.controller->convertDown();
        ConvertWndCtl* queue = s.controller->convertWindow();
        // A conversion that did not start still returns a result marked as ran, with this note
        // explaining why.
        if (!queue || !queue->isBatchActive())
            return QStringLiteral("the conversion did not start");
        const bool ended = spinUntil([&] { return !queue->isBatchActive(); }, 600000);
        settle(1000);
        return QStringLiteral("%1 clips converted%2").arg(clips.size()).arg(ended ? "" : " (gave up waiting)");
    });
    holder.release();
    defaults.setObject(setting(SettingsKeys::AppBSyncToiTunesKey), false);
    return result;
}

// Creates `count` empty files, opening for writing and truncating any that exist. The number is
// padded to five digits, so i = 7 gives fail-00007.mp4. The folder is loaded as a single path, and
// the road then waits for the load and for the alert.
RoadResult WindowRoads::loadOfFailingFiles(int count)
{
    const QString name = QStringLiteral("load of %1 files that all fail").arg(count);
    const QString folder = s.scratch + QStringLiteral("/failing");
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(QStringLiteral("%1/fail-%2.mp4").arg(folder).arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return RoadResult::notRun(name, QStringLiteral("the empty files could not be made"));
    }
    listOnly({});
    // Counting from here means only the alerts raised during this road are reported.
    const qsizetype alertsBefore = s.alertTitles->size();
    return watchRoad(*s.app, name, [&] {
        s.main->loadMediasWithPaths({folder});
        const bool ended = spinUntil([&] { return !s.main->isLoading(); }, 600000);
        // The alert that names them follows.
        spinUntil([&] { return s.alertTitles->size() > alertsBefore; }, 5000);
        settle(500);
        return QStringLiteral("%1 in the list, %2 alert(s)%3")
            .arg(s.main->mediasCount())
            .arg(s.alertTitles->size() - alertsBefore)
            .arg(ended ? "" : " (gave up waiting for the load)");
    });
}

// Plays the 8K clip until a snapshot can be taken, then pauses it, so that the watched command
// works on a paused frame. The snapshot folder setting points into the scratch space so that the
// written file can be checked.
RoadResult WindowRoads::snapshotOfPaused8K()
{
    const QString name = QStringLiteral("snapshot of a paused 8K picture");
    if (!listOnly({s.clip8k}))
        return RoadResult::notRun(name, QStringLiteral("the 8K clip did not load"));
    const QString folder = s.scratch + QStringLiteral("/snapshots");
    QDir().mkpath(folder);
    UserDefaults::standardUserDefaults().setObject(setting(SettingsKeys::AppSnapShotFolderKey), folder);
    s.main->selectMediaAtIndex(0);
    MainPreviewCtl* preview = s.main->previewCtl();
    s.controller->validateMenuItems();
    QAction* play = s.controller->action(MenuCommand::PlayFromStart);
    if (!play->isEnabled())
        return RoadResult::notRun(name, QStringLiteral("the play command is disabled"));
    play->trigger();
    if (!spinUntil([&] { return preview->canTakeSnapshot(); }, 120000))
        return RoadResult::notRun(name, QStringLiteral("no picture of the 8K clip came (%1)")
                                            .arg(preview->isRunning() ? "the preview runs" : "no preview runs"));
    s.controller->action(MenuCommand::PlayPause)->trigger();
    spinUntil([&] { return !preview->isPlaying(); }, 10000);
    settle(500);
    s.controller->validateMenuItems();
    QAction* snapshot = s.controller->action(MenuCommand::SnapShot);
    if (!snapshot->isEnabled())
        return RoadResult::notRun(name, QStringLiteral("the snapshot command is disabled on the paused picture"));
    // Judged from the command until the window hears the file was written
    // (the picture is converted, encoded and written off the window's
    // thread), and the file must be there, a JPEG.
    QString finishedPath;
    bool finished = false, written = false, there = false;
    // The connection is made before the watch and removed right after it. Its lambda writes locals
    // held by reference, so it must not outlive this method.
    const QMetaObject::Connection hear =
        QObject::connect(preview, &MainPreviewCtl::snapshotFinished, preview, [&](const QString& path, bool ok) {
            finishedPath = path;
            written = ok;
            finished = true;
        });
    RoadResult result = watchRoad(*s.app, name, [&] {
        QElapsedTimer sinceCommand;
        sinceCommand.start();
        // As the key or the menu brings it: an event of its own; the action
        // runs the preview's snapshot command.
        QMetaObject::invokeMethod(snapshot, &QAction::trigger, Qt::QueuedConnection);
        if (!spinUntil([&] { return finished; }, 120000))
            return QStringLiteral("the snapshot's end was not heard in 120 s");
        const double tookMs = sinceCommand.nsecsElapsed() / 1e6;
        QFile file(finishedPath);
        // A JPEG starts with the bytes FF D8, its start-of-image marker. The file must also lie
        // directly in the snapshot folder and be reported as written.
        const bool jpeg = file.open(QIODevice::ReadOnly) && file.read(2) == QByteArray("\xff\xd8", 2);
        there = written && jpeg && QFileInfo(finishedPath).absolutePath() == QFileInfo(folder).absoluteFilePath();
        return QStringLiteral("from the command to the window hearing it written: %1 ms; %2 (%3, %4 bytes)")
            .arg(tookMs, 0, 'f', 0)
            .arg(there ? QStringLiteral("the file was written")
                       : written ? QStringLiteral("told written, but no JPEG in the snapshot folder")
                                 : QStringLiteral("told it could not be written"))
            .arg(QDir::toNativeSeparators(finishedPath))
            .arg(QFileInfo(finishedPath).size());
    });
    QObject::disconnect(hear);
    if (!there)
        result.note += QStringLiteral(" [no snapshot written]");
    // The preview is stopped only after the watch, so its shutdown is not counted in the road.
    preview->stopDown();
    return result;
}

RoadResult WindowRoads::sheetReplaying8K(int replays)
{
    const QString name = QStringLiteral("edit sheet replaying a short 8K clip");
    if (!listOnly({s.clip8k}))
        return RoadResult::notRun(name, QStringLiteral("the 8K clip did not load"));
    s.main->selectMediaAtIndex(0);
    // The sheet is opened and shown on screen before the watch, as the
    // user's sheet is there while it replays: a window's first exposure
    // pays for its fresh backing store once, which is not the replay's.
    s.controller->trimDown();
    TCRWndController* sheet = s.controller->tcrWindow();
    if (!sheet || !sheet->isVisible())
        return RoadResult::notRun(name, QStringLiteral("the edit sheet did not open"));
    // Waits up to 60 s for the sheet's window to be exposed and to have a player. The outcome is
    // not checked, and the settle that follows gives it another 500 ms.
    spinUntil([&] { return sheet->windowHandle() && sheet->windowHandle()->isExposed() && sheet->player(); }, 60000);
    settle(500);
    RoadResult result = watchRoad(*s.app, name, [&] {
        // Each replay makes a player of its own.
        QPointer<MVPlayer> last = sheet->player();
        int players = 0;
        QElapsedTimer open;
        open.start();
        const bool all = spinUntil(
            [&] {
                if (sheet->player() != last) {
                    last = sheet->player();
                    if (last)
                        ++players;
                }
                return players >= replays;
            },
            kSheetBoundMs);
        return QStringLiteral("the sheet open and on screen before; %1 replays in %2 s%3")
            .arg(players)
            .arg(open.elapsed() / 1000.0, 0, 'f', 1)
            .arg(all ? "" : " (bound reached)");
    });
    // Closing the sheet is a command of its own, not the replay's.
    sheet->doneDown();
    settle(500);
    return result;
}

// Opens or creates the file with mode 0600 and blocks until it gets the exclusive flock. It then
// prints "held" and drains its input until end of file or an error, and closing the descriptor
// frees the lock. If the open or the lock fails it returns 1 without printing, so LockHolder::hold
// answers false.
int holdLockUntilInputEnds(const char* path)
{
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    char buffer[64];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
    return 0;
}
