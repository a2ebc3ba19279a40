/*
 * Implements the item's locked accessors, its copy, and the geometry that places a watermark on
 * the part of the picture the output keeps. One macro generates a getter and setter for each field
 * in KT_MEDIA_FIELDS, and each takes the item's lock for a single read or write; the progress,
 * state, time left and job number are atomics outside that lock. keptRect rounds the crop to whole
 * source pixels, keptDisplaySize widens it by the display aspect ratio, and keptWatermarkImage
 * composes the overlay at that size and scales it to the output.
 */
#include "KTMedia.h"

#include "GlobalFun.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

KTMedia::KTMedia() = default;

quint64 KTMedia::claimConvertJob()
{
    // The counter is shared by every item, so job numbers are unique in the process; it starts at
    // 1, so an item that was never claimed (job 0) matches no job.
    static std::atomic<quint64> next{1};
    const quint64 job = next.fetch_add(1);
    m_convertJob.store(job);
    return job;
}

// Getters return a copy taken under the lock, so a reader never sees a value another thread is
// halfway through writing.
#define KT_MEDIA_DEFINE(type, name, setter, init)                              \
    type KTMedia::name() const                                                 \
    {                                                                          \
        QMutexLocker lock(&m_lock);                                            \
        return m_##name;                                                       \
    }                                                                          \
    void KTMedia::setter(const type& value)                                    \
    {                                                                          \
        QMutexLocker lock(&m_lock);                                            \
        m_##name = value;                                                      \
    }
KT_MEDIA_FIELDS(KT_MEDIA_DEFINE)
#undef KT_MEDIA_DEFINE

KTMediaPtr KTMedia::copy() const
{
    auto item = create();
    {
        // Only the source's lock is held: the new item is not shared with anyone yet.
        QMutexLocker lock(&m_lock);
        item->MVMediaInfoItem::operator=(*this);
#define KT_MEDIA_COPY(type, name, setter, init) item->m_##name = m_##name;
        KT_MEDIA_FIELDS(KT_MEDIA_COPY)
#undef KT_MEDIA_COPY
    }
    // The composed watermark is built again when it is needed; the profile
    // name and type belong to the original's choice in the format sheet.
    item->m_resultWaterMarkImg = QImage();
    item->m_strProfileName.clear();
    item->m_strProfileType.clear();
    // The atomics are copied one at a time outside the lock, so the three values may come from
    // slightly different moments of a running conversion.
    item->setDProgress(dProgress());
    item->setEumCvtState(eumCvtState());
    item->setDLeftTime(dLeftTime());
    return item;
}

bool KTMedia::hasWaterMark() const
{
    QMutexLocker lock(&m_lock);
    // Type 0 is text and type 1 is a picture; any other type counts as no watermark.
    switch (m_waterMarkType) {
    case 0:
        return !m_waterMartText.isEmpty();
    case 1:
        return !m_waterMarkImage.isNull();
    default:
        return false;
    }
}

QSizeF KTMedia::displaySize() const
{
    const MVRatio dar = display_aspect_ratio();
    const double height = pixHeight();
    // Example: 720x480 pixels with a 16:9 ratio gives 480*16/9 = 853.33 by 480. A zero numerator
    // or denominator (ratio unknown) keeps the pixel width.
    if (dar.num != 0 && dar.den != 0)
        return QSizeF(height * dar.num / dar.den, height);
    return QSizeF(pixWidth(), height);
}

void KTMedia::buildWatermarkImage()
{
    // The overlay is laid out on the display-size canvas and then scaled to the pixel size, so a
    // picture watermark keeps its shape on anamorphic sources.
    const QImage overlay = GlobalFun::getOverlayImgWithSize(
        displaySize(), waterMarkType(), waterMartText(), wmTextColor(), wmTextBgColor(), wmTextFontSize(),
        waterMarkImage(), wmTransValue(), wmItemPosition(), QSizeF(pixWidth(), pixHeight()));
    setResultWaterMarkImg(overlay);
}

QRectF KTMedia::keptRect() const
{
    const QRectF crop = rcCroped();
    // A crop of zero width and height means no crop.
    if (crop.width() == 0 && crop.height() == 0)
        return QRectF(0, 0, pixWidth(), pixHeight());
    const double left = std::round(crop.x());
    const double top = std::round(crop.y());
    // Example: x 10.2 and width 0.2 give left 10 and round(10.4) = 10, so max(11, 10) = 11 forces
    // a width of one pixel.
    const double right = std::max(left + 1, std::round(crop.x() + crop.width()));
    const double bottom = std::max(top + 1, std::round(crop.y() + crop.height()));
    return QRectF(left, top, right - left, bottom - top);
}

QSizeF KTMedia::keptDisplaySize() const
{
    const QSizeF kept = keptRect().size();
    const QSizeF display = displaySize();
    // Example: 720 pixels shown as 853.33 gives a scale of 1.185, so a 360-pixel kept width
    // becomes 426.67. A zero pixel width keeps a scale of 1 and avoids dividing by zero.
    const double xScale = pixWidth() > 0 ? display.width() / pixWidth() : 1.0;
    return QSizeF(kept.width() * xScale, kept.height());
}

QImage KTMedia::keptWatermarkImage(const QSizeF& destSize) const
{
    const QSizeF dest = destSize.isEmpty() ? keptRect().size() : destSize;
    return GlobalFun::getOverlayImgWithSize(keptDisplaySize(), waterMarkType(), waterMartText(), wmTextColor(),
                                            wmTextBgColor(), wmTextFontSize(), waterMarkImage(), wmTransValue(),
                                            wmItemPosition(), dest);
}
