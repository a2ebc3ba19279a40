#include "TCRItemEdits.h"

#include "KTMediaLoader.h"
#include "MVImageButton.h"

namespace TCRItemEdits {

TCRTimeLine::Ranges rangesOf(const KTMedia& m)
{
    return {m.dSplitStart(), m.dSplitLength(), m.dTrimStart(), m.dTrimLength()};
}

void storeRanges(KTMedia& m, const TCRTimeLine::Ranges& r)
{
    m.setDSplitStart(r.dSplitStart);
    m.setDSplitLength(r.dSplitLength);
    m.setDTrimStart(r.dTrimStart);
    m.setDTrimLength(r.dTrimLength);
}

KTMediaPtr split(const KTMediaPtr& c, double position, const QStringList& outputNames, const QImage& frame)
{
    const TCRTimeLine::Split s = TCRTimeLine::split(rangesOf(*c), position);
    storeRanges(*c, s.current);
    const KTMediaPtr n = c->copy();
    storeRanges(*n, s.added);
    n->setStrOutFileName(TCRTimeLine::uniqueSplitName(c->strOutFileName(), outputNames));
    if (n->eumMediaType() == MVMediaTypeAudio) {
        n->setImgThumbnail(MVImageButton::namedImage(QStringLiteral("AudioIcon")));
    } else {
        // No larger than the loader's thumbnails: a 4K picture is tens of
        // megabytes kept for a list row.
        const int side = KTMediaLoader::thumbnailMaxSide();
        if (!frame.isNull())
            n->setImgThumbnail(frame.width() > side || frame.height() > side
                                   ? frame.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                   : frame);
    }
    return n;
}

} // namespace TCRItemEdits
