#include "PlayerFakes.h"

#include "TestSupport.h"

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

} // namespace playertest
