/*
 * Builds reference data for the player tests by running ffmpeg and ffprobe on a file.
 * referenceFrames decodes its pictures to RGB images of a size the caller gives. closestFrame
 * picks the reference most like a picture the player showed. frameTimes lists picture times
 * counted from the file's start time, so FrameTimes::at can map a playing time to a picture index.
 */
#include "PlayerFakes.h"

#include "TestSupport.h"

#include <QJsonObject>
#include <QStringList>
#include <QProcess>

#include <cmath>
#include <limits>

namespace playertest {

QList<QImage> referenceFrames(const QString& path, int width, int height, const QString& filter, bool noAutorotate,
                              int count)
{
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error")};
    if (noAutorotate)
        args << QStringLiteral("-noautorotate");
    args << QStringLiteral("-i") << path;
    if (!filter.isEmpty())
        args << QStringLiteral("-vf") << filter;
    if (count > 0)
        args << QStringLiteral("-frames:v") << QString::number(count);
    // Every picture once, whatever the stream's frame rate says.
    args << QStringLiteral("-fps_mode") << QStringLiteral("passthrough");
    args << QStringLiteral("-f") << QStringLiteral("rawvideo") << QStringLiteral("-pix_fmt") << QStringLiteral("rgb24")
         << QStringLiteral("-");
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(QStringLiteral(VELMO_FFMPEG), args);
    ffmpeg.waitForFinished(60000);
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    QList<QImage> frames;
    // Each picture is width*height*3 bytes of packed RGB: 854x480 gives 1,229,760. A trailing
    // partial picture is dropped, and a size of 0 ends the loop at once.
    const qsizetype size = qsizetype(width) * height * 3;
    for (qsizetype at = 0; size > 0 && at + size <= raw.size(); at += size) {
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            memcpy(image.scanLine(y), raw.constData() + at + qsizetype(y) * width * 3, size_t(width) * 3);
        frames << image;
    }
    return frames;
}


int closestFrame(const QImage& picture, const QList<QImage>& references)
{
    // Gives -1 only for an empty list. On a tie the earlier reference wins, since only a strictly
    // smaller difference replaces it.
    int best = -1;
    double bestDifference = std::numeric_limits<double>::infinity();
    for (int i = 0; i < references.size(); ++i) {
        const double difference = pictureDifference(picture, references[i]);
        if (difference < bestDifference) {
            bestDifference = difference;
            best = i;
        }
    }
    return best;
}

int FrameTimes::at(double t) const
{
    // Scans every time and keeps the highest index at or before t, with 1e-6 slack for rounding. A
    // time before the first picture, or no pictures at all, gives 0.
    int index = 0;
    for (int i = 0; i < int(pts.size()); ++i)
        if (pts[size_t(i)] <= t + 1e-6)
            index = i;
    return index;
}

FrameTimes frameTimes(const QString& path)
{
    FrameTimes times;
    const QJsonObject probe = testsupport::ffprobe(path);
    const QJsonObject format = probe.value("format").toObject();
    // ffprobe reports format times as strings; an absent start_time reads as 0.
    const double origin = format.value("start_time").toString().toDouble();
    times.end = format.value("duration").toString().toDouble();
    // A stream without times (a raw stream) shows its pictures at its rate.
    const QStringList rate = testsupport::streamOf(probe, "video").value("r_frame_rate").toString().split('/');
    // For r_frame_rate "25/1" the step is 1/25 = 0.04 s. A missing or zero rate falls back to the
    // same 0.04.
    const double step = rate.size() == 2 && rate[0].toDouble() > 0 ? rate[1].toDouble() / rate[0].toDouble() : 0.04;
    const testsupport::ProcessResult r = testsupport::run(
        VELMO_FFPROBE, {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=best_effort_timestamp_time",
                        "-of", "csv=p=0", path});
    for (const QByteArray& line : r.output.split('\n')) {
        // Commas are removed, so a line such as "1.234," still parses as a number.
        const QByteArray time = line.trimmed().replace(",", "");
        if (time.isEmpty())
            continue;
        bool known = false;
        const double t = time.toDouble(&known);
        // A time that does not parse gets the previous picture's time plus the step; if it is the
        // first picture, it gets 0.
        times.pts.push_back(known ? t - origin : (times.pts.empty() ? 0.0 : times.pts.back() + step));
    }
    return times;
}

} // namespace playertest
