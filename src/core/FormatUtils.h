#pragma once

#include "KTMedia.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

// The catalogue of output profiles: device presets, video formats and audio
// formats, plus the map from the codec names the user reads to the encoder
// names ffmpeg takes. Loaded once from the "Formats" property list among the
// resources and read-only afterwards, so any thread may read it.
//
// A profile is a dictionary with "title", "ext", "image", "formattype" and, per
// parameter ("vcodec", "vbitrate", "framerate", "resolution", "acodec",
// "abitrate", "samplerate"), a dictionary with "default" and "values" (the
// choices joined by ",").
class FormatUtils {
public:
    // Resource path of the bundled catalogue.
    static const QString kFormatsResource;

    // The one catalogue of the process, made on first use from any thread.
    static FormatUtils* sharedInstance();

    // Reads the catalogue from a property-list file (the bundled one by
    // default). A missing or unreadable file, or a missing key, leaves the
    // matching field empty.
    explicit FormatUtils(const QString& plistPath = kFormatsResource);

    const QList<QVariantMap>& aryDevices() const { return m_aryDevices; }
    const QList<QVariantMap>& aryVideoFmts() const { return m_aryVideoFmts; }
    const QList<QVariantMap>& aryAudioFmts() const { return m_aryAudioFmts; }
    const QMap<QString, QString>& dicCodecMap() const { return m_dicCodecMap; }

    // The first profile titled exactly `name`: video formats first, then
    // devices, then audio formats. Empty when none matches.
    QVariantMap fmtDictionaryWitName(const QString& name) const;

    // Writes the output settings of the named profile into the item (the
    // video ones only for a source that is not audio-only), then its
    // description. A source whose upright picture is taller than wide gets a
    // landscape profile size turned ("1280*720" becomes "720*1280"). Does
    // nothing for a null item or an empty name.
    void fillMediaWithFmtName(const KTMediaPtr& media, const QString& name) const;

    // A profile's size text for the source: turned ("1280*720" becomes
    // "720*1280") when the upright picture is taller than wide and the size
    // is wider than tall; any other text unchanged. The loader's filling and
    // the format sheet both use it.
    static QString resolutionForSource(const KTMedia& media, const QString& resolution);

    // Writes the item's description text from its output settings.
    void configureDiscriptionOfMeida(const KTMediaPtr& media) const;

    // The source's video bit rate in kbit/s for "same quality", or 0 when it
    // is unknown: a rate below kMinSourceVideoKbps is far below what any
    // encoder is given and comes from a false length or size, so it counts
    // as unknown too. An unknown rate leaves the profile's in force.
    static double sameQualityVideoKbps(const KTMedia& media);
    static constexpr double kMinSourceVideoKbps = 10.0;

    // A profile's "formattype" (a number or a decimal text); 0 when it has none.
    static int formatType(const QVariantMap& profile);

    // The icon named by a profile's "image" (null image when there is none),
    // from any thread. Decoded once per name: every call for a name answers
    // the same implicitly shared image.
    static QImage profileImage(const QString& imageName);

    FormatUtils(const FormatUtils&) = delete;
    FormatUtils& operator=(const FormatUtils&) = delete;

private:
    QList<QVariantMap> m_aryDevices;
    QList<QVariantMap> m_aryVideoFmts;
    QList<QVariantMap> m_aryAudioFmts;
    QMap<QString, QString> m_dicCodecMap;
};
