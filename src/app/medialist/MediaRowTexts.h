#pragma once

#include "KTMedia.h"

#include <QSizeF>
#include <QString>

// The texts a media row shows besides the output name: the output parameters
// and the summary of the edits (trim, crop, estimated size). Plain text, no
// widgets, so the list views and their tests read the same words.
class MediaRowTexts {
public:
    MediaRowTexts() = delete;

    // Audio-only outputs: "<codec>, <n> kbps, <n> HZ"; video outputs:
    // "<codec>, <resolution>, <n> kbps" and the audio line below it.
    static QString fmtDescText(const KTMedia& media);

    // From an empty text: "Trimed Length : HH:MM:SS\n" when the kept length
    // differs from the source's duration by more than 0.1 s; for a video
    // output "Croped Size : W*H\n" (cropSizeText) when the crop has a size; then
    // "Estimate file Size : <n.nn> MB" from the output bit rate (video only
    // for a video output) and the kept length.
    static QString summaryText(const KTMedia& media);

    // The size of the crop in displayed pixels, the size it is seen and
    // written at, as "W*H"; empty when the item has no crop.
    static QString cropSizeText(const KTMedia& media);
    // A picture size as "W*H" in whole pixels, whatever the user's locale.
    static QString sizeText(const QSizeF& size);

    // Megabytes of a stream of kbitPerSecond kept for seconds.
    static double estimatedMegabytes(double kbitPerSecond, double seconds)
    {
        return kbitPerSecond * 0.125 * seconds / 1000.0;
    }
};
