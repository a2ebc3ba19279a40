/*
 * Checks a finished conversion against the item it came from. expectedLength turns the kept range
 * into seconds, held to the content after the range's start. sourceChange compares the source's
 * current stat with the size, device, inode and modification time recorded when it was loaded.
 * verify reads the output's header, checks that the promised video and audio streams are there,
 * then compares durations. Only when the output looks short is the source's real content end read
 * and the expected length worked out again.
 */
#include "ConvertOutputCheck.h"

#include "ConvertArguments.h"
#include "MVMediaInfo.h"

#include <QFile>

#include <algorithm>

#include <sys/stat.h>

double ConvertOutputCheck::expectedLength(const KTMedia& m)
{
    return expectedLength(m, m.timeLineLength());
}

double ConvertOutputCheck::expectedLength(const KTMedia& m, double content)
{
    if (ConvertArguments::keepsWholeSource(m))
        return content;
    // Example: a start of 10 s, a kept length of 40 s and 30 s of content give min(40, 20) = 20 s;
    // a start past the content gives 0.
    const double fromStart = std::max(0.0, m.dTrimStart());
    return std::max(0.0, std::min(m.dTrimLength(), content - fromStart));
}

QString ConvertOutputCheck::sourceChange(const KTMedia& m)
{
    const MVMediaInfoItem::Facts& loaded = m.facts();
    // A size of 0 or less means the item was never probed, so there is nothing to compare and it
    // passes.
    if (loaded.fileSize <= 0)
        return QString();
    struct stat now {};
    if (::stat(QFile::encodeName(m.filePath()).constData(), &now) != 0)
        return QStringLiteral("the source is gone since it was loaded");
    // A differing device or inode means another file now has the path, even if its size matches.
    if (quint64(now.st_dev) != loaded.fileDevice || quint64(now.st_ino) != loaded.fileInode)
        return QStringLiteral("the source was replaced by another file since it was loaded");
    if (qint64(now.st_size) != loaded.fileSize)
        return QStringLiteral("the source changed since it was loaded: it holds %1 bytes, not %2")
            .arg(qint64(now.st_size))
            .arg(loaded.fileSize);
    // The modification time is compared to the nanosecond, as seconds × 10^9 plus nanoseconds.
    if (qint64(now.st_mtim.tv_sec) * 1000000000 + now.st_mtim.tv_nsec != loaded.fileModifiedNs)
        return QStringLiteral("the source changed since it was loaded: it was modified");
    return QString();
}

bool ConvertOutputCheck::verify(const KTMedia& m, const QString& outputPath, QString* reason)
{
    MVMediaInfoItem output;
    output.setFilePath(outputPath);
    QString error;
    // What the header states is enough here, and costs no decoding.
    if (!MVMediaInfo::dumpStatedMediaInfo(output, &error)) {
        *reason = QStringLiteral("output cannot be read: %1").arg(error);
        return false;
    }
    const bool wantsVideo = !ConvertArguments::writesNoVideo(m) && !m.vOVCodecName().isEmpty();
    const bool hasVideo = output.eumMediaType() == MVMediaTypeVideo;
    if (wantsVideo && !hasVideo) {
        *reason = QStringLiteral("output holds no video");
        return false;
    }
    const bool sourceHasAudio = !m.audioCodecName().isEmpty();
    const bool wantsAudio = sourceHasAudio && !m.vOACodecName().isEmpty();
    if (wantsAudio && output.audioCodecName().isEmpty()) {
        *reason = QStringLiteral("output holds no audio");
        return false;
    }
    const double got = output.duration();
    // With 40 s expected, 19.9 s is short: it is under 36 s and 20.1 s is over 1 s. An expected
    // length of 0 is never short.
    const auto isShort = [got](double expected) {
        return expected > 0 && got < expected * kMinShare && expected - got > kMaxShortfall;
    };
    double expected = expectedLength(m);
    // The source may hold less than it states (a header that promises more,
    // a file cut short before it was loaded): what it holds is what the
    // output can have. The job has made sure it is the source loaded.
    double held = 0;
    // The source's packets are read only when the output is already short by the stated length.
    if (isShort(expected) && MVMediaInfo::contentEnd(m.filePath(), &held) && held > 0)
        expected = expectedLength(m, std::min(m.timeLineLength(), held));
    if (isShort(expected)) {
        *reason = QStringLiteral("output is %1 s of %2 s")
                      .arg(QString::number(got, 'f', 1), QString::number(expected, 'f', 1));
        return false;
    }
    return true;
}
