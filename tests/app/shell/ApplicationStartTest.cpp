// Launches that meet hostile things: data files that are not regular files,
// an instance that holds the instance channel but never answers, and file
// names that are not valid UTF-8.
#include "ApplicationRunSupport.h"
#include "HostilePaths.h"
#include "TestSupport.h"

#include <QLocalServer>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace appruntest;

namespace {

// Kills what a failed test left running.
auto stopping(QProcess& process)
{
    return qScopeGuard([&process] {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    });
}

bool waitForText(QProcess& process, QByteArray& log, const QByteArray& text, int ms = kAppWaitMs)
{
    return QTest::qWaitFor([&] {
        log += process.readAll();
        return log.contains(text);
    }, ms);
}

void quitWithSignal(QProcess& process)
{
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(kAppWaitMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace

// A FIFO at the product cache's path and a link to an endless device at the
// settings file's: the window comes up, loads its file and quits as usual,
// and neither is replaced.
TEST(ApplicationStart, DataFilesThatAreNotRegularFilesDoNotBlockStartUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(makeHome(dir));
    const QString cache = dir.filePath("data/Velmo Converter/tarv_products.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cache).path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(cache).constData(), 0600), 0);
    const QString settings = dir.filePath("config/Velmo/Velmo Converter.ini");
    QString why;
    ASSERT_TRUE(testsupport::makeHostile(testsupport::Hostile::Device, settings, &why)) << why.toStdString();
    const QString settingsBefore = testsupport::describePath(settings);
    const QString clip = dir.filePath("a.mp4");
    testsupport::makeMedia(clip, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1"});

    QProcess app;
    app.setProcessEnvironment(isolated(dir));
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(kVelmo, {clip});
    const auto stop = stopping(app);
    QByteArray log;
    ASSERT_TRUE(waitForText(app, log, "load finished")) << log.toStdString();
    EXPECT_TRUE(log.contains("tarv_products.json: not a regular file")) << log.toStdString();
    EXPECT_TRUE(log.contains("is not a regular file: not read")) << log.toStdString();
    quitWithSignal(app);
    // Neither was replaced by the session's settings.
    EXPECT_TRUE(QFileInfo(cache).exists());
    EXPECT_EQ(testsupport::describePath(settings), settingsBefore);
}

// Something holds the instance channel but never answers (a stuck instance):
// a second launch says so and ends instead of opening a window beside it.
TEST(ApplicationStart, ALaunchThatCannotReachTheRunningInstanceEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(makeHome(dir));
    QLocalServer stuck;
    ASSERT_TRUE(stuck.listen(dir.filePath("run/org.velmo.VelmoConverter.sock")));

    QProcess second;
    second.setProcessEnvironment(isolated(dir));
    second.start(kVelmo, {});
    const auto stop = stopping(second);
    // The connection waits in the server's backlog; no one reads it.
    ASSERT_TRUE(second.waitForFinished(kAppWaitMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    const QByteArray err = second.readAllStandardError();
    EXPECT_TRUE(err.contains("another instance holds the instance channel but did not answer")) << err.toStdString();
}

// A name that is not valid UTF-8, given at the first launch and handed over
// by a second one, is listed as failed with the reason the driver gives; the
// file beside it loads.
TEST(ApplicationStart, NamesThatAreNotUtf8AreListedAsFailed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(makeHome(dir));
    const QString clip = dir.filePath("a.mp4");
    testsupport::makeMedia(clip, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1"});
    const QByteArray folder = QFile::encodeName(dir.path());
    QList<QByteArray> odd;
    for (const char* name : {"/caf\xe9.mp4", "/na\xefve.mp4"}) {
        odd << folder + name;
        const int fd = ::open(odd.last().constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const QByteArray reason = "the file name is not valid UTF-8; rename it";

    QProcess first;
    first.setProcessEnvironment(isolated(dir));
    first.setProcessChannelMode(QProcess::MergedChannels);
    RawArgumentsStart firstStart(&first, isolated(dir), {QFile::encodeName(clip), odd[0]});
    const auto stop = stopping(first);
    QByteArray log;
    // The failure lines follow "load finished" in separate writes: wait for
    // the line itself, not for the one before it.
    ASSERT_TRUE(waitForText(first, log, "load failed: " + folder + "/caf\\xe9.mp4: " + reason)) << log.toStdString();
    EXPECT_TRUE(log.contains("load finished")) << log.toStdString();
    EXPECT_FALSE(log.contains("No such file or directory")) << log.toStdString();

    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    // Relative, from the folder: made absolute in its bytes by the launch.
    second.setWorkingDirectory(dir.path());
    RawArgumentsStart secondStart(&second, isolated(dir), {QByteArray("na\xefve.mp4")});
    ASSERT_TRUE(second.waitForFinished(kAppWaitMs));
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    ASSERT_TRUE(waitForText(first, log, "load failed: " + folder + "/na\\xefve.mp4: " + reason)) << log.toStdString();
    EXPECT_FALSE(log.contains("dropped a path")) << log.toStdString();
    quitWithSignal(first);
}

// A file that cannot be loaded is named with its reason whichever launch hands
// it over: a missing file and a FIFO given to a second launch reach the
// running window's load-failure alert as the first launch's missing file does.
TEST(ApplicationStart, ASecondLaunchNamesWhatItCannotLoadAsTheFirstDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(makeHome(dir));
    const QString clip = dir.filePath("a.mp4");
    testsupport::makeMedia(clip, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1"});
    const QString fifo = dir.filePath("pipe.mp4");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray missing = "No such file or directory";

    QProcess first;
    first.setProcessEnvironment(isolated(dir));
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(kVelmo, {clip, dir.filePath("gone1.mp4")});
    const auto stop = stopping(first);
    QByteArray log;
    ASSERT_TRUE(waitForText(first, log, "load failed: " + QFile::encodeName(dir.filePath("gone1.mp4")) + ": " + missing))
        << log.toStdString();
    EXPECT_TRUE(log.contains("failed array : QList(\"gone1.mp4\")")) << log.toStdString();

    QProcess second;
    second.setProcessEnvironment(isolated(dir));
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.setWorkingDirectory(dir.path());
    second.start(kVelmo, {"gone2.mp4", "pipe.mp4"});
    ASSERT_TRUE(second.waitForFinished(kAppWaitMs));
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    ASSERT_TRUE(waitForText(first, log, "failed array : QList(\"gone2.mp4\", \"pipe.mp4\")")) << log.toStdString();
    ASSERT_TRUE(waitForText(first, log, "load failed: " + QFile::encodeName(dir.filePath("gone2.mp4")) + ": " + missing))
        << log.toStdString();
    ASSERT_TRUE(waitForText(first, log, "load failed: " + QFile::encodeName(fifo) + ": ")) << log.toStdString();
    EXPECT_FALSE(log.contains("dropped a path")) << log.toStdString();
    quitWithSignal(first);
}
