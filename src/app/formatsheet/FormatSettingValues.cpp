/*
 * Holds the sheet's texts and turns them into item settings. writeInto fills a KTMedia from them,
 * invalidValue checks them against OutputLimits, and the static helpers turn item numbers back
 * into box texts and read profile parameters. Both main methods resolve an empty box to the
 * profile's preset through orDefault, so the values that are checked are the values that get
 * written. writeInto does no range check of its own, so the sheet calls invalidValue first.
 */
#include "FormatSettingValues.h"

#include "FormatUtils.h"
#include "NumberText.h"
#include "OutputLimits.h"

#include <QCoreApplication>

#include <cmath>
#include <optional>

namespace {

// The box's text, or the profile's value for an empty box.
QString orDefault(const QString& text, const QVariantMap& profile, const char* key)
{
    // Only blank text counts as empty; any other text is returned untrimmed.
    return text.trimmed().isEmpty() ? FormatSettingValues::parameterDefault(profile, key) : text;
}

// A text that is one number and nothing else (blanks aside).
std::optional<double> exactNumber(const QString& text)
{
    bool ok = false;
    // Trailing letters fail the parse: "128k" gives no number here, where writeInto reads 128.
    const double value = text.trimmed().toDouble(&ok); // locale-free
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("FormatSettingValues", text);
}

} // namespace

void FormatSettingValues::writeInto(const KTMediaPtr& media, const FormatUtils& catalogue) const
{
    // A null item is ignored.
    if (!media)
        return;
    KTMedia& m = *media;
    const QVariantMap profile = catalogue.fmtDictionaryWitName(fmtTitle);
    m.setImgFormat(FormatUtils::profileImage(profile.value(QStringLiteral("image")).toString()));
    // The local type stays the profile's. An audio source is set to audio only below, but its
    // video settings are still written when the profile has video.
    const int type = FormatUtils::formatType(profile);
    m.setEumDestFmtType(type);
    m.setStrFmtName(fmtTitle);
    if (m.eumMediaType() == MVMediaTypeAudio)
        m.setEumDestFmtType(KTDestFmtTypeAudioOnly);
    const QMap<QString, QString>& codecs = catalogue.dicCodecMap();
    // The profile name is cleared on every write.
    m.setStrProfileName(QString());

    if (type != KTDestFmtTypeAudioOnly) {
        const QString vcodec = vCodec.trimmed();
        if (!vcodec.isEmpty()) {
            m.setReadableVOCodecName(vcodec);
            m.setVOVCodecName(codecs.value(vcodec)); // none when the map lacks it
        }
        QString size = resolution;
        // An empty size box takes the profile's preset size, passed through resolutionForSource.
        if (size.trimmed().isEmpty())
            size = FormatUtils::resolutionForSource(m, parameterDefault(profile, "resolution"));
        if (!size.trimmed().isEmpty()) {
            // Width is read before the first "*" and height after the last. "1280*720" gives 1280
            // and 720; a text without "*" gives both from the whole text.
            const qsizetype first = size.indexOf(QLatin1Char('*'));
            const qsizetype last = size.lastIndexOf(QLatin1Char('*'));
            m.setIOWidth(NumberText::leadingInt(first < 0 ? size : size.left(first)));
            m.setIOHeight(NumberText::leadingInt(last < 0 ? size : size.mid(last + 1)));
            m.setStrOResolution(normalisedResolution(size));
        }
        m.setVOFps(NumberText::leadingDouble(orDefault(fps, profile, "framerate")));
        // The source rate uses the codec identifier set above, so this line must follow the codec
        // lines.
        const double source = OutputLimits::sameQualityVideoBitrate(m, m.vOVCodecName());
        const double box = NumberText::leadingDouble(orDefault(vBitrate, profile, "vbitrate"));
        double bitrate = m.bSampeQuality() ? source : box;
        // Example: with same quality off, a box of "2000" gives 2000, while a box of "5" is below
        // 10 and takes the source rate.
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
    // Audio settings are written for every profile type.
    m.setDAOBitrate(NumberText::leadingDouble(orDefault(aBitrate, profile, "abitrate")));
    m.setDAOSamplerate(NumberText::leadingDouble(orDefault(sampleRate, profile, "samplerate")));
    if (!extName.trimmed().isEmpty())
        m.setStrOutFileExt(extName);
    // An index of -1 keeps the item's own aspect option.
    if (aspectIndex >= 0)
        m.setAspectOption(aspectIndex);
    // Called last, after every field above has been set.
    catalogue.configureDiscriptionOfMeida(media);
}

QString FormatSettingValues::invalidValue(const KTMedia& m, const FormatUtils& catalogue) const
{
    const QVariantMap profile = catalogue.fmtDictionaryWitName(fmtTitle);
    const QMap<QString, QString>& codecs = catalogue.dicCodecMap();
    // Unlike writeInto, the video checks are skipped for an audio source as well as for an
    // audio-only profile.
    const bool video = FormatUtils::formatType(profile) != KTDestFmtTypeAudioOnly && m.eumMediaType() != MVMediaTypeAudio;
    if (video) {
        // An empty codec box checks against the item's current codec identifier. Otherwise the
        // map's identifier for the name is used, which is empty when the map lacks the name.
        const QString vcodec = vCodec.trimmed().isEmpty() ? m.vOVCodecName() : codecs.value(vCodec.trimmed());
        const QString size = resolution.trimmed().isEmpty()
            ? FormatUtils::resolutionForSource(m, parameterDefault(profile, "resolution"))
            : resolution;
        const QStringList parts = size.split(QLatin1Char('*'));
        bool okW = false, okH = false;
        // Anything other than two numeric parts is checked as 0*0. "1280*720" checks 1280 by 720,
        // while "1280*" and "1280" check 0 by 0.
        const int width = parts.size() == 2 ? parts[0].trimmed().toInt(&okW) : 0;
        const int height = parts.size() == 2 ? parts[1].trimmed().toInt(&okH) : 0;
        const QString sizeWhy = okW && okH ? OutputLimits::checkSize(width, height, vcodec)
                                           : OutputLimits::checkSize(0, 0, vcodec);
        if (!sizeWhy.isEmpty())
            return tr("The size \"%1\" cannot be used. %2").arg(size.trimmed(), sizeWhy);
        const QString rate = orDefault(fps, profile, "framerate");
        const std::optional<double> fpsValue = exactNumber(rate);
        // A frame rate that is not exactly one number is checked as 0.
        if (const QString why = OutputLimits::checkFps(fpsValue.value_or(0)); !why.isEmpty())
            return tr("The frame rate \"%1\" cannot be used. %2").arg(rate.trimmed(), why);
        if (!m.bSampeQuality()) {
            const QString text = orDefault(vBitrate, profile, "vbitrate");
            const std::optional<double> kbps = exactNumber(text);
            if (const QString why = OutputLimits::checkVideoBitrate(kbps.value_or(0), vcodec); !why.isEmpty())
                return tr("The video bit rate \"%1\" cannot be used. %2").arg(text.trimmed(), why);
        }
    }
    const QString acodec = aCodec.trimmed().isEmpty() ? m.vOACodecName() : codecs.value(aCodec.trimmed());
    const QString abitrate = orDefault(aBitrate, profile, "abitrate");
    // An audio bit rate that is still empty after taking the profile's preset is not checked. One
    // that is not a number is checked as -1.
    if (!abitrate.trimmed().isEmpty()) {
        const std::optional<double> kbps = exactNumber(abitrate);
        if (const QString why = OutputLimits::checkAudioBitrate(kbps.value_or(-1), acodec); !why.isEmpty())
            return tr("The audio bit rate \"%1\" cannot be used. %2").arg(abitrate.trimmed(), why);
    }
    const QString rate = orDefault(sampleRate, profile, "samplerate");
    if (!rate.trimmed().isEmpty()) {
        const std::optional<double> hz = exactNumber(rate);
        if (const QString why = OutputLimits::checkSampleRate(hz.value_or(0)); !why.isEmpty())
            return tr("The sample rate \"%1\" cannot be used. %2").arg(rate.trimmed(), why);
    }
    // An empty text means no value is refused.
    return QString();
}

QString FormatSettingValues::normalisedResolution(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('*'));
    if (parts.size() != 2)
        return text;
    // Each part is reduced to its leading integer.
    return QStringLiteral("%1*%2").arg(NumberText::leadingInt(parts[0])).arg(NumberText::leadingInt(parts[1]));
}

bool FormatSettingValues::isResolutionText(const QString& text)
{
    return text.split(QLatin1Char('*')).size() == 2;
}

QString FormatSettingValues::shownWhole(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return QString();
    return NumberText::fixed(value, 0);
}

QString FormatSettingValues::shownRate(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return QString();
    // Example: 29.97 gives "29.970" and then "29.97". 30 gives "30.000", then "30.", and finally
    // "30".
    QString text = NumberText::fixed(value, 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QStringList FormatSettingValues::parameterValues(const QVariantMap& profile, const char* key)
{
    // A parameter is a map stored under its key, and its "values" entry is one comma-separated
    // text. A missing key or entry gives no choices.
    const QVariant values = profile.value(QLatin1String(key)).toMap().value(QStringLiteral("values"));
    if (values.isNull())
        return {};
    return values.toString().split(QLatin1Char(','));
}

QString FormatSettingValues::parameterDefault(const QVariantMap& profile, const char* key)
{
    // Gives empty text when the key or its "default" entry is missing.
    return profile.value(QLatin1String(key)).toMap().value(QStringLiteral("default")).toString();
}
