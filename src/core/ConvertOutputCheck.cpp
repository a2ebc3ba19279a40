#include "ConvertOutputCheck.h"

#include "ConvertArguments.h"
#include "MVMediaInfo.h"

#include <algorithm>

double ConvertOutputCheck::expectedLength(const KTMedia& m)
{
    const double content = m.timeLineLength();
    if (ConvertArguments::keepsWholeSource(m))
        return content;
    const double fromStart = std::max(0.0, m.dTrimStart());
    return std::max(0.0, std::min(m.dTrimLength(), content - fromStart));
}

bool ConvertOutputCheck::verify(const KTMedia& m, const QString& outputPath, QString* reason)
{
    MVMediaInfoItem output;
    output.setFilePath(outputPath);
    QString error;
    if (!MVMediaInfo::dumpMediaInfo(output, &error)) {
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
    const double expected = expectedLength(m);
    const double got = output.duration();
    if (expected > 0 && got < expected * kMinShare && expected - got > kMaxShortfall) {
        *reason = QStringLiteral("output is %1 s of %2 s")
                      .arg(QString::number(got, 'f', 1), QString::number(expected, 'f', 1));
        return false;
    }
    return true;
}
