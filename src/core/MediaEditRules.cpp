/*
 * Two checks that write an item's trim or crop only when the asked values fit its probed length or
 * picture; otherwise the item is left as it was and a reason goes into *error.
 */
#include "MediaEditRules.h"

#include <algorithm>
#include <cmath>

namespace {

QString number(double value)
{
    return QString::number(value, 'g', 10); // the C locale
}

} // namespace

bool MediaEditRules::setTrim(KTMedia& media, double start, double length, QString* error)
{
    const double duration = media.timeLineLength();
    // A NaN fails isfinite before any comparison; error must not be null whenever a check can
    // fail.
    if (!std::isfinite(start) || !std::isfinite(length) || start < 0 || length <= 0) {
        *error = QStringLiteral("the kept range needs a start of 0 or more and a length above 0");
        return false;
    }
    if (!(duration > 0)) {
        // A source of unknown length (a raw stream): nothing to check the
        // range against, so it is kept as asked; ffmpeg ends it where the
        // source ends.
        media.setDTrimStart(start);
        media.setDTrimLength(length);
        return true;
    }
    if (start >= duration) {
        *error = QStringLiteral("the kept range starts at %1 s, after the end of the file (%2 s)")
                     .arg(number(start), number(duration));
        return false;
    }
    media.setDTrimStart(start);
    // Cut at the end: with a duration of 60 s, a start of 50 and a length of 20 keep 10 s.
    media.setDTrimLength(std::min(length, duration - start));
    return true;
}

bool MediaEditRules::setCrop(KTMedia& media, const QRectF& crop, QString* error)
{
    if (media.eumMediaType() != MVMediaTypeVideo) {
        *error = QStringLiteral("an audio file has no picture to crop");
        return false;
    }
    const QRectF picture(0, 0, media.pixWidth(), media.pixHeight());
    // Written as !(x > 0) so that a NaN width or height fails too; contains needs the whole
    // rectangle inside the picture.
    if (!(crop.width() > 0) || !(crop.height() > 0) || !picture.contains(crop)) {
        *error = QStringLiteral("the crop %1,%2,%3,%4 does not fit the %5x%6 picture")
                     .arg(number(crop.x()), number(crop.y()), number(crop.width()), number(crop.height()))
                     .arg(media.pixWidth())
                     .arg(media.pixHeight());
        return false;
    }
    media.setRcCroped(crop);
    media.setEumCropType(KTCropFree);
    return true;
}
