#include "ConvertRunner.h"

#include "MVMediaInfo.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace testsupport {

void runJobs(const std::vector<ConvertOperation*>& jobs, int threads, std::function<void()> watch, int timeoutMs)
{
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    for (ConvertOperation* job : jobs)
        pool.start(job);
    const bool done = QTest::qWaitFor(
        [&] {
            if (watch)
                watch();
            return pool.waitForDone(0);
        },
        timeoutMs);
    EXPECT_TRUE(done) << "conversions did not end in time";
    if (!done) {
        for (ConvertOperation* job : jobs)
            job->cancel();
        pool.waitForDone();
    }
    QCoreApplication::processEvents(); // hand-offs queued by the jobs
}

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

QImage firstFrame(const QString& path)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("frame.png");
    makeMedia(png, {"-i", path, "-frames:v", "1", "-update", "1"});
    return QImage(png).convertToFormat(QImage::Format_RGB888);
}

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

} // namespace testsupport
