#pragma once

#include "KTMedia.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

class FormatUtils;

// What the format sheet's controls hold, as their texts, and how those texts
// are read and written into an item. No widgets here: the sheet fills this
// from its controls and hands it on.
struct FormatSettingValues {
    QString fmtTitle;   // the format pop-up's title
    QString vCodec;     // readable names, as the catalogue's codec map knows them
    QString resolution; // "W*H"
    QString vBitrate;   // kbit/s
    QString fps;
    QString aCodec;
    QString aBitrate;   // kbit/s
    QString sampleRate; // Hz
    QString extName;    // the extension of the profile last applied to the controls
    int aspectIndex = -1; // the aspect pop-up's selected entry; -1 when none is

    // Writes the choices into the item. The profile named by fmtTitle gives
    // the picture and the destination type (4, audio only, for an audio-only
    // source whatever the profile says); the video settings are written only
    // for a profile that is not audio only. An empty box takes the profile's
    // value (a size turned for an upright picture taller than wide); numbers
    // are the texts' leading numbers. With the same-quality flag on (or a
    // video bit rate below 10 kbit/s) the video bit rate is the source's,
    // held to the codec's range. An empty extension or codec text leaves the
    // item's own in place.
    void writeInto(const KTMediaPtr& media, const FormatUtils& catalogue) const;

    // The first typed value that the output cannot take, as the alert's
    // text naming the allowed range; empty when every value may be written.
    // Checked as writeInto would write them: an empty box stands for the
    // profile's value, the video settings only where they are written, the
    // bit-rate box only when the same-quality flag is off.
    QString invalidValue(const KTMedia& media, const FormatUtils& catalogue) const;

    // "W*H" written back from a text that splits at "*" into exactly two
    // parts (" 1280 * 720" gives "1280*720", "640*" gives "640*0"); any other
    // text unchanged.
    static QString normalisedResolution(const QString& text);
    // The resolution check of the user's typing: exactly one "*".
    static bool isResolutionText(const QString& text);

    // How a box shows an item's number: whole numbers ("%0.0f") for bit and
    // sample rates, up to three decimals for frame rates ("29.97"). Empty for
    // no value (0 or less, or not finite), so that the box keeps its text.
    static QString shownWhole(double value);
    static QString shownRate(double value);

    // A profile parameter's choices ("values" split at ",") and preset.
    static QStringList parameterValues(const QVariantMap& profile, const char* key);
    static QString parameterDefault(const QVariantMap& profile, const char* key);
};
