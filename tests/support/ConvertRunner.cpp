/*
 * Test helpers that drive conversions end to end. runJobs runs ConvertOperation objects on a local
 * QThreadPool while this thread keeps handling events. probedItem and quickVideo prepare a
 * KTMedia, and firstFrame reads a result back through makeMedia. DisturbedFfmpeg points
 * ConvertOperation's static launch path at a bash wrapper from construction to destruction, and
 * runInChild forks a process that leaves a ConvertOutputFile in a chosen state.
 */
#include "ConvertRunner.h"
#include "ConvertOutputFile.h"

#include "MVMediaInfo.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

void runJobs(const std::vector<ConvertOperation*>& jobs, int threads, std::function<void()> watch, int timeoutMs)
{
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    for (ConvertOperation* job : jobs)
        pool.start(job);
    // qWaitFor handles events between calls of the lambda, and waitForDone(0) only asks whether
    // the jobs are done, without blocking.
    const bool done = QTest::qWaitFor(
        [&] {
            if (watch)
                watch();
            return pool.waitForDone(0);
        },
        timeoutMs);
    EXPECT_TRUE(done) << "conversions did not end in time";
    // On timeout every job is asked to cancel and the pool is then waited on without limit, so no
    // job still runs when the caller goes on.
    if (!done) {
        for (ConvertOperation* job : jobs)
            job->cancel();
        pool.waitForDone();
    }
    QCoreApplication::processEvents(); // hand-offs queued by the jobs
}

// A failed probe fails the test, but the item is still returned.
KTMediaPtr probedItem(const QString& path, const QString& outName, const QString& ext)
{
    FFMpegInit();
    auto item = KTMedia::create();
    item->setFilePath(path);
    QString error;
    EXPECT_TRUE(MVMediaInfo::dumpMediaInfo(*item, &error)) << error.toStdString();
    // The whole source, as the loader keeps it.
    item->setDTrimLength(item->timeLineLength());
    item->setDSplitLength(item->timeLineLength());
    item->setStrOutFileName(outName);
    item->setStrOutFileExt(ext);
    return item;
}

// The PNG's temporary folder is removed on return, after QImage has read it; a failed extraction
// gives a null image.
QImage firstFrame(const QString& path)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("frame.png");
    makeMedia(png, {"-i", path, "-frames:v", "1", "-update", "1"});
    return QImage(png).convertToFormat(QImage::Format_RGB888);
}

// The wrapper takes its last argument as the output and the one after -i as the input, and applies
// the disturbances by name. It then execs the ffmpeg found on PATH at construction, filled in
// through %1.
DisturbedFfmpeg::DisturbedFfmpeg(const QString& folder)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString script = QDir(folder).filePath(QStringLiteral("disturbed-ffmpeg"));
    QFile file(script);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("#!/bin/bash\n"
                              "out=\"${@: -1}\"\n"
                              "for ((i = 1; i < $#; i++)); do\n"
                              "  if [ \"${!i}\" = -i ]; then j=$((i + 1)); in=\"${!j}\"; fi\n"
                              "done\n"
                              "case \"$in\" in *shrinks*) truncate -s $(( $(stat -c %s \"$in\") / 2 )) \"$in\";; esac\n"
                              "case \"$in\" in *rewritten*) cat \"$in.new\" > \"$in\";; esac\n"
                              "case \"$out\" in *nomark*)\n"
                              "  for a in \"$@\"; do case \"$a\" in *movie=filename=*)\n"
                              "    p=\"${a#*movie=filename=}\"; p=\"${p%%:format_name=*}\"; rm -f -- \"${p//\\\\/}\";;\n"
                              "  esac; done;;\n"
                              "esac\n"
                              "case \"$out\" in *short*) set -- \"${@:1:$#-1}\" -t 1 \"$out\";; esac\n"
                              "case \"$out\" in *junk*) printf 'no media' > \"$out\"; exit 0;; esac\n"
                              "exec '%1' \"$@\"\n")
                   .arg(ffmpeg)
                   .toUtf8());
    file.close();
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ConvertOperation::setFfmpegLaunchPath(script);
}

DisturbedFfmpeg::~DisturbedFfmpeg()
{
    ConvertOperation::setFfmpegLaunchPath(QString());
}

// "320*240" splits into 320 and 240; a size without '*' leaves the height 0.
void quickVideo(KTMedia& m, const QString& size, double videoKbps)
{
    m.setEumDestFmtType(0);
    m.setVOVCodecName("mpeg4");
    m.setDVOBitrate(videoKbps);
    m.setStrOResolution(size);
    const QStringList wh = size.split('*');
    m.setIOWidth(wh.value(0).toInt());
    m.setIOHeight(wh.value(1).toInt());
    m.setVOFps(25);
    m.setVOACodecName("aac");
    m.setDAOSamplerate(44100);
    m.setDAOBitrate(96);
}

// The pipe makes the parent return only once the child has reached its final state. _exit skips
// destructors and exit handlers, and exit codes 1 to 5 name the step that failed.
pid_t runInChild(const QString& folder, const QString& name, const QString& ext, RunEnd end)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ConvertOutputFile out;
        QString error;
        if (!out.prepare(folder, name, ext, &error))
            ::_exit(1);
        const QByteArray working = QFile::encodeName(out.workingPath());
        // There is no O_CREAT, so prepare must already have made the working file.
        const int fd = ::open(working.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0 || ::write(fd, "output", 6) != 6)
            ::_exit(2);
        ::close(fd);
        if (end == RunEnd::Committed && !out.commit(&error))
            ::_exit(3);
        if (end == RunEnd::KilledNaming && ::rename(working.constData(), QFile::encodeName(out.finalPath()).constData()) != 0)
            ::_exit(4);
        if (::write(ready[1], "r", 1) != 1)
            ::_exit(5);
        if (end == RunEnd::Alive)
            for (;;)
                ::pause();
        ::_exit(0); // no destructor runs: what was left stays
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent's write end is already closed, so a child that dies before writing makes read see
    // end of file, and the result is -1.
    const bool ok = pid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    // An Alive child is left running for the caller to kill and reap.
    if (pid > 0 && end != RunEnd::Alive)
        ::waitpid(pid, nullptr, 0);
    return ok ? pid : -1;
}

} // namespace testsupport
