// The application as a user starts it: files on the command line, a second
// launch that hands over another file, and a termination signal that quits.
#include "ApplicationRunSupport.h"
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

using appruntest::isolated;
using appruntest::kAppWaitMs;
using appruntest::kVelmo;

TEST(ApplicationRun, StartsWithFilesTakesASecondLaunchAndQuitsOnSignal)
{
    ASSERT_TRUE(QFileInfo(kVelmo).isExecutable()) << "velmo is not built";
    QTemporaryDir dir;
    for (const char* sub : {"home", "config", "data", "cache", "run"})
        ASSERT_TRUE(QDir().mkpath(dir.filePath(sub)));
    QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QStringList files;
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        files << dir.filePath(name);
        testsupport::makeMedia(files.last(), {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1"});
    }

    QProcess first;
    first.setProcessEnvironment(isolated(dir));
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(kVelmo, {files[0], files[1]});
    ASSERT_TRUE(first.waitForStarted());
    const auto stop = qScopeGuard([&first] {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished();
        }
    });
    QByteArray log;
    auto seen = [&](const QByteArray& text) {
        return QTest::qWaitFor([&] {
            log += first.readAll();
            return log.contains(text);
        }, kAppWaitMs);
    };
    ASSERT_TRUE(seen("load finished")) << log.toStdString();
    EXPECT_TRUE(log.contains(files[0].toUtf8()) && log.contains(files[1].toUtf8())) << log.toStdString();

    // A second launch, from another working folder with a relative name,
    // hands its file over and ends.
    QProcess second;
    second.setProcessEnvironment(isolated(dir));
    second.setWorkingDirectory(dir.path());
    second.start(kVelmo, {"c.mp4"});
    ASSERT_TRUE(second.waitForFinished(kAppWaitMs));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(seen(("open files: QList(\"" + files[2] + "\")").toUtf8())) << log.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        log += first.readAll();
        return log.count("load finished") == 2;
    }, kAppWaitMs)) << log.toStdString();

    ::kill(pid_t(first.processId()), SIGTERM);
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
    const QString store = dir.filePath("config/Velmo/Velmo Converter.ini");
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return QSettings(store, QSettings::IniFormat).value("BookmarksKey").toStringList()
            == QStringList{dir.filePath("clips")};
    }, kAppWaitMs)) << app.readAll().toStdString();
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(kAppWaitMs));
    EXPECT_EQ(app.exitCode(), 0);
}

// Unfinished outputs of a run that was killed are removed when the
// application starts; those of a process that still runs stay.
TEST(ApplicationRun, StartRemovesUnfinishedOutputsOfEndedRuns)
{
    ASSERT_TRUE(QFileInfo(kVelmo).isExecutable()) << "velmo is not built";
    QTemporaryDir dir;
    for (const char* sub : {"home", "config", "data", "cache", "run", "video", "audio"})
        ASSERT_TRUE(QDir().mkpath(dir.filePath(sub)));
    QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        QSettings store(dir.filePath("config/Velmo/Velmo Converter.ini"), QSettings::IniFormat);
        store.setValue("AppVideoOutputFolderKey", dir.filePath("video"));
        store.setValue("AppAudioOutputFolderKey", dir.filePath("audio"));
    }
    auto markOfNew = [](QProcess& p) {
        p.start("sleep", {"300"});
        EXPECT_TRUE(p.waitForStarted());
        return testsupport::ownerMarkOf(p.processId());
    };
    QProcess gone, alive;
    const QString deadMark = markOfNew(gone);
    const QString liveMark = markOfNew(alive);
    gone.kill();
    gone.waitForFinished();
    const auto stopAlive = qScopeGuard([&alive] {
        alive.kill();
        alive.waitForFinished();
    });
    auto make = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    };
    const QStringList dead{dir.filePath("video/clip.mp4"), dir.filePath("video/.velmo-" + deadMark + "-abc123-clip.mp4"),
                           dir.filePath("audio/.velmo-" + deadMark + "-abc123-song.m4a")};
    const QStringList live{dir.filePath("video/.velmo-" + liveMark + "-abc123-live.mp4"), dir.filePath("video/live.mp4")};
    for (const QString& path : dead + live)
        make(path);

    QProcess app;
    app.setProcessEnvironment(isolated(dir));
    app.setProcessChannelMode(QProcess::MergedChannels);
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
    for (const QString& path : live)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(kAppWaitMs));
}
