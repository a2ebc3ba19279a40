/*
 * Holds the text of the format setting boxes and applies it to one media item through the format
 * catalogue. writeInto looks up the profile by fmtTitle, sets the format type and names, then
 * fills in the video values (skipped for audio-only profiles) and the audio values. After that it
 * asks the catalogue to rebuild the item's description. The static helpers turn numbers into box
 * text and read a profile's parameter lists and defaults.
 */
#include "FormatSettingValues.h"

#include "FormatUtils.h"
#include "NumberText.h"

#include <cmath>

void FormatSettingValues::writeInto(const KTMediaPtr& media, const FormatUtils& catalogue) const
{
    // A null item is ignored.
    if (!media)
        return;
    KTMedia& m = *media;
    const QVariantMap profile = catalogue.fmtDictionaryWitName(fmtTitle);
    m.setImgFormat(FormatUtils::profileImage(profile.value(QStringLiteral("image")).toString()));
    const int type = FormatUtils::formatType(profile);
    m.setEumDestFmtType(type);
    m.setStrFmtName(fmtTitle);
    if (m.eumMediaType() == MVMediaTypeAudio)
        m.setEumDestFmtType(KTDestFmtTypeAudioOnly);
    const QMap<QString, QString>& codecs = catalogue.dicCodecMap();
    // The profile name is cleared whenever settings are written.
    m.setStrProfileName(QString());

    if (type != KTDestFmtTypeAudioOnly) {
        const QString vcodec = vCodec.trimmed();
        if (!vcodec.isEmpty()) {
            m.setReadableVOCodecName(vcodec);
            m.setVOVCodecName(codecs.value(vcodec)); // none when the map lacks it
        }
        if (!resolution.trimmed().isEmpty()) {
            // The width is read before the first '*' and the height after the last one. "1280*720"
            // gives 1280 and 720. Text with no '*' is read whole for both.
            const qsizetype first = resolution.indexOf(QLatin1Char('*'));
            const qsizetype last = resolution.lastIndexOf(QLatin1Char('*'));
            m.setIOWidth(NumberText::leadingInt(first < 0 ? resolution : resolution.left(first)));
            m.setIOHeight(NumberText::leadingInt(last < 0 ? resolution : resolution.mid(last + 1)));
            m.setStrOResolution(normalisedResolution(resolution));
        }
        m.setVOFps(NumberText::leadingDouble(fps));
        const double source = FormatUtils::sameQualityVideoKbps(m);
        const double box = NumberText::leadingDouble(vBitrate);
        // With "same quality" set, the rate comes from the source. Otherwise it comes from the
        // box.
        double bitrate = m.bSampeQuality() ? source : box;
        // Rates under 10 fall back to the source rate. A box reading "5" is replaced that way.
        if (bitrate < 10.0)
            bitrate = source;
        // A video source whose rate is not known keeps the rate the box shows.
        if (bitrate < FormatUtils::kMinSourceVideoKbps && box >= FormatUtils::kMinSourceVideoKbps
            && m.eumMediaType() != MVMediaTypeAudio)
            bitrate = box;
        m.setDVOBitrate(bitrate);
    }

    const QString acodec = aCodec.trimmed();
    if (!acodec.isEmpty()) {
        m.setReadableAOCodecName(acodec);
        m.setVOACodecName(codecs.value(acodec));
    }
    // The audio values and the extension are written for every profile type. The extension is left
    // alone when its box is blank.
    m.setDAOBitrate(NumberText::leadingDouble(aBitrate));
    m.setDAOSamplerate(NumberText::leadingDouble(sampleRate));
    if (!extName.trimmed().isEmpty())
        m.setStrOutFileExt(extName);
    // A negative aspect index leaves the item's aspect option unchanged.
    if (aspectIndex >= 0)
        m.setAspectOption(aspectIndex);
    catalogue.configureDiscriptionOfMeida(media);
}

QString FormatSettingValues::normalisedResolution(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('*'));
    // Only text with exactly one '*' is rebuilt. "1*2*3" comes back as it was.
    if (parts.size() != 2)
        return text;
    return QStringLiteral("%1*%2").arg(NumberText::leadingInt(parts[0])).arg(NumberText::leadingInt(parts[1]));
}

bool FormatSettingValues::isResolutionText(const QString& text)
{
    return text.split(QLatin1Char('*')).size() == 2;
}

QString FormatSettingValues::shownWhole(double value)
{
    // Zero, negative or non-finite values show as an empty box.
    if (!std::isfinite(value) || value <= 0)
        return QString();
    return NumberText::fixed(value, 0);
}

QString FormatSettingValues::shownRate(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return QString();
    // Trailing zeros and then a bare point are dropped. 29.970 shows as "29.97" and 25.000 as
    // "25".
    QString text = NumberText::fixed(value, 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QStringList FormatSettingValues::parameterValues(const QVariantMap& profile, const char* key)
{
    // Reads profile[key]["values"] as one comma-separated string. A missing entry gives an empty
    // list.
    const QVariant values = profile.value(QLatin1String(key)).toMap().value(QStringLiteral("values"));
    if (values.isNull())
        return {};
    return values.toString().split(QLatin1Char(','));
}

QString FormatSettingValues::parameterDefault(const QVariantMap& profile, const char* key)
{
    return profile.value(QLatin1String(key)).toMap().value(QStringLiteral("default")).toString();
}
