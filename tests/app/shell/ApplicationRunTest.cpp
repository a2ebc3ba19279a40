// The application as a user starts it: files on the command line, a second
// launch that hands over another file, and a termination signal that quits.
#include "ApplicationRunSupport.h"
#include "ConvertRunner.h"
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <sys/wait.h>

using appruntest::isolated;
using appruntest::kAppWaitMs;
using appruntest::kVelmo;

// Each test checks for the built binary first, so a missing build fails with one clear message
// rather than a start-up timeout.
TEST(ApplicationRun, StartsWithFilesTakesASecondLaunchAndQuitsOnSignal)
{
    ASSERT_TRUE(QFileInfo(kVelmo).isExecutable()) << "velmo is not built";
    QTemporaryDir dir;
    // These are the folders isolated() points HOME and the XDG variables at, so the application
    // never touches the real user's settings, data or runtime folder.
    for (const char* sub : {"home", "config", "data", "cache", "run"})
        ASSERT_TRUE(QDir().mkpath(dir.filePath(sub)));
    // The runtime folder gets owner-only rights, as a private XDG_RUNTIME_DIR has; the instance
    // channel's socket is placed below it.
    QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QStringList files;
    // Three one-second clips: a and b go to the first launch, and c is kept back for the second
    // launch to hand over.
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        files << dir.filePath(name);
        testsupport::makeMedia(files.last(), {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1"});
    }

    QProcess first;
    first.setProcessEnvironment(isolated(dir));
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(kVelmo, {files[0], files[1]});
    ASSERT_TRUE(first.waitForStarted());
    // On an early ASSERT return the guard kills and reaps the application, so no window outlives
    // the test.
    const auto stop = qScopeGuard([&first] {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished();
        }
    });
    QByteArray log;
    // Everything read is appended to log, so later checks also see earlier output; the wait ends
    // as soon as the text appears, or after kAppWaitMs.
    auto seen = [&](const QByteArray& text) {
        return QTest::qWaitFor([&] {
            log += first.readAll();
            return log.contains(text);
        }, kAppWaitMs);
    };
    ASSERT_TRUE(seen("load finished")) << log.toStdString();
    // With merged channels the debug categories enabled by isolated() land in log, and each loaded
    // path shows up there.
    EXPECT_TRUE(log.contains(files[0].toUtf8()) && log.contains(files[1].toUtf8())) << log.toStdString();

    // A second launch, from another working folder with a relative name,
    // hands its file over and ends.
    QProcess second;
    // The same environment means the same runtime folder, which is how the second launch finds the
    // running first one.
    second.setProcessEnvironment(isolated(dir));
    // The relative "c.mp4" only resolves against this working folder, so the first instance must
    // report the absolute files[2], e.g. open files: QList("<dir>/c.mp4").
    second.setWorkingDirectory(dir.path());
    second.start(kVelmo, {"c.mp4"});
    ASSERT_TRUE(second.waitForFinished(kAppWaitMs));
    // Exit code 0 means the handover succeeded; a launch that cannot reach the running instance
    // ends with 1.
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(seen(("open files: QList(\"" + files[2] + "\")").toUtf8())) << log.toStdString();
    // log accumulates, so a count of two is the launch files' load plus the handed-over file's
    // load.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        log += first.readAll();
        return log.count("load finished") == 2;
    }, kAppWaitMs)) << log.toStdString();

    ::kill(pid_t(first.processId()), SIGTERM);
    // SIGTERM must be handled as a quit: a normal exit with code 0, not a signal death.
    ASSERT_TRUE(first.waitForFinished(kAppWaitMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    log += first.readAll();
    EXPECT_TRUE(log.contains("will terminate")) << log.toStdString();
}

// A folder opened at launch is walked for its files and recorded as a trusted
// folder in the settings.
TEST(ApplicationRun, OpenedFolderBecomesTrusted)
{
    ASSERT_TRUE(QFileInfo(kVelmo).isExecutable()) << "velmo is not built";
    QTemporaryDir dir;
    // "clips" is the folder given at launch; it must exist before the application walks it.
    for (const char* sub : {"home", "config", "data", "cache", "run", "clips"})
        ASSERT_TRUE(QDir().mkpath(dir.filePath(sub)));
    QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    testsupport::makeMedia(dir.filePath("clips/a.mp4"), {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1"});

    QProcess app;
    app.setProcessEnvironment(isolated(dir));
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(kVelmo, {dir.filePath("clips")});
    ASSERT_TRUE(app.waitForStarted());
    const auto stop = qScopeGuard([&app] {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished();
        }
    });
    // The settings file sits below XDG_CONFIG_HOME from isolated().
    const QString store = dir.filePath("config/Velmo/Velmo Converter.ini");
    // A fresh QSettings on each poll rereads the file the application wrote; the list must be
    // exactly the one folder, so a duplicate or extra entry fails.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return QSettings(store, QSettings::IniFormat).value("BookmarksKey").toStringList()
            == QStringList{dir.filePath("clips")};
    }, kAppWaitMs)) << app.readAll().toStdString();
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(kAppWaitMs));
    EXPECT_EQ(app.exitCode(), 0);
}

// Unfinished outputs of a run that was killed are removed when the
// application starts; those of a process that still runs stay, and so does a
// finished output whatever its name.
TEST(ApplicationRun, StartRemovesUnfinishedOutputsOfEndedRuns)
{
    ASSERT_TRUE(QFileInfo(kVelmo).isExecutable()) << "velmo is not built";
    QTemporaryDir dir;
    for (const char* sub : {"home", "config", "data", "cache", "run", "video", "audio"})
        ASSERT_TRUE(QDir().mkpath(dir.filePath(sub)));
    QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        // The application is started later with these same two folders as its output folders, the
        // ones the runs below write into.
        QSettings store(dir.filePath("config/Velmo/Velmo Converter.ini"), QSettings::IniFormat);
        store.setValue("AppVideoOutputFolderKey", dir.filePath("video"));
        store.setValue("AppAudioOutputFolderKey", dir.filePath("audio"));
    }
    // Runs of ours: one killed mid-way in each folder, one still converting,
    // and one that finished an output whose name the user shaped like a
    // working file's.
    auto folderEntries = [&] {
        // Hidden files are listed too, since working files can start with a dot, as ".velmo-…"
        // below does.
        QStringList all;
        for (const char* sub : {"video", "audio"})
            for (const QString& name : QDir(dir.filePath(sub)).entryList(QDir::Files | QDir::Hidden))
                all << dir.filePath(QString(sub) + "/" + name);
        return all;
    };
    // The difference between the listings before and after a run gives the files that run left
    // behind; the audio folder gets m4a, the video folder mp4.
    auto run = [&](const char* sub, const QString& name, testsupport::RunEnd end) {
        const QStringList before = folderEntries();
        const pid_t pid = testsupport::runInChild(dir.filePath(sub), name, sub == QString("audio") ? "m4a" : "mp4", end);
        EXPECT_GT(pid, 0) << name.toStdString();
        QStringList made;
        for (const QString& path : folderEntries())
            if (!before.contains(path))
                made << path;
        return std::make_pair(pid, made);
    };
    // The assertion below expects four leftovers between the two killed runs.
    const QStringList dead = run("video", "clip", testsupport::RunEnd::Killed).second
        + run("audio", "song", testsupport::RunEnd::Killed).second;
    const auto [livePid, live] = run("video", "live", testsupport::RunEnd::Alive);
    // The still-running child is killed and reaped when the test ends, so it leaves no zombie.
    const auto stopAlive = qScopeGuard([pid = livePid] {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    });
    // A committed output named like a working file; exactly one file with ".m4a" appended must
    // appear.
    const QStringList finished = run("audio", ".velmo-99999-1-abcdef-mysong", testsupport::RunEnd::Committed).second;
    ASSERT_EQ(dead.size(), 4);
    ASSERT_EQ(finished, QStringList{dir.filePath("audio/.velmo-99999-1-abcdef-mysong.m4a")});

    QProcess app;
    app.setProcessEnvironment(isolated(dir));
    app.setProcessChannelMode(QProcess::MergedChannels);
    // Without arguments, only the start-up cleanup is under test.
    app.start(kVelmo);
    ASSERT_TRUE(app.waitForStarted());
    const auto stop = qScopeGuard([&app] {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished();
        }
    });
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return std::none_of(dead.begin(), dead.end(), [](const QString& p) { return QFileInfo::exists(p); });
    }, kAppWaitMs)) << app.readAll().toStdString();
    // Checked only after every dead file is gone, so the cleanup has run by now and still left
    // these in place.
    for (const QString& path : live + finished)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(kAppWaitMs));
}
