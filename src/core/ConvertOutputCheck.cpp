#include "ConvertOutputCheck.h"

#include "ConvertArguments.h"
#include "MVMediaInfo.h"

#include <algorithm>

double ConvertOutputCheck::expectedLength(const KTMedia& m)
{
    return expectedLength(m, m.timeLineLength());
}

double ConvertOutputCheck::expectedLength(const KTMedia& m, double content)
{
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
    const double got = output.duration();
    const auto isShort = [got](double expected) {
        return expected > 0 && got < expected * kMinShare && expected - got > kMaxShortfall;
    };
    double expected = expectedLength(m);
    // The source may hold less than it states (a header that promises more,
    // a file cut short, also while it was converted): what it holds now is
    // what the output can have.
    double held = 0;
    if (isShort(expected) && MVMediaInfo::contentEnd(m.filePath(), &held) && held > 0)
        expected = expectedLength(m, std::min(m.timeLineLength(), held));
    if (isShort(expected)) {
        *reason = QStringLiteral("output is %1 s of %2 s")
                      .arg(QString::number(got, 'f', 1), QString::number(expected, 'f', 1));
        return false;
    }
    return true;
}
