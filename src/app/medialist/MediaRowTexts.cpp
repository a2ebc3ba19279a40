#include "MediaRowTexts.h"

#include "GlobalFun.h"

#include <QCoreApplication>

#include <cmath>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("MediaRowTexts", text);
}

// Numbers go through asprintf, which ignores the user's locale; every other
// part is put in with a single multi-argument arg() so that a "%1" inside a
// codec or resolution text is never taken for a place holder.
QString number(const char* format, double value)
{
    return QString::asprintf(format, value);
}

QString audioLine(const KTMedia& media)
{
    return QStringLiteral("%1, %2 kbps, %3 HZ")
        .arg(media.readableAOCodecName(), number("%0.0f", media.dAOBitrate()),
             number("%0.0f", media.dAOSamplerate()));
}

} // namespace

QString MediaRowTexts::fmtDescText(const KTMedia& media)
{
    if (media.eumDestFmtType() == KTDestFmtTypeAudioOnly)
        return audioLine(media);
    return QStringLiteral("%1, %2, %3 kbps\n%4")
        .arg(media.readableVOCodecName(), media.strOResolution(), number("%0.0f", media.dVOBitrate()),
             audioLine(media));
}

QString MediaRowTexts::summaryText(const KTMedia& media)
{
    QString text;
    const double kept = media.dTrimLength();
    if (std::fabs(media.timeLineLength() - kept) > 0.1)
        text += tr("Trimed Length : %1\n").arg(GlobalFun::getTimeStringBySecond(kept));

    double bitrate = media.dAOBitrate();
    if (media.eumDestFmtType() != KTDestFmtTypeAudioOnly) {
        const QString crop = cropSizeText(media);
        if (!crop.isEmpty())
            text += tr("Croped Size : %1\n").arg(crop);
        // The audio stream is left out of a video output's estimate.
        bitrate = media.dVOBitrate();
    }
    text += tr("Estimate file Size : %1 MB").arg(number("%.2f", estimatedMegabytes(bitrate, kept)));
    return text;
}

QString MediaRowTexts::cropSizeText(const KTMedia& media)
{
    const QSizeF crop = media.rcCroped().size();
    if (crop.width() == 0.0 && crop.height() == 0.0)
        return QString();
    return sizeText(media.keptDisplaySize());
}

QString MediaRowTexts::sizeText(const QSizeF& size)
{
    return QString::asprintf("%0.0f*%0.0f", size.width(), size.height());
}
