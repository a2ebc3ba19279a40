/*
 * Copies an item's four stored times into a TCRTimeLine::Ranges value and back, and cuts an item
 * in two at a position. The arithmetic comes from TCRTimeLine; the item is shortened in place and
 * a copy of it carries the added part under a fresh output name.
 */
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

KTMediaPtr split(const KTMediaPtr& c, double position, const QStringList& outputNames)
{
    const TCRTimeLine::Split s = TCRTimeLine::split(rangesOf(*c), position);
    storeRanges(*c, s.current);
    // The copy is made after the item is shortened, so it starts with the shortened ranges;
    // storeRanges then overwrites all four of them with the added part's.
    const KTMediaPtr n = c->copy();
    storeRanges(*n, s.added);
    n->setStrOutFileName(TCRTimeLine::uniqueSplitName(c->strOutFileName(), outputNames));
    if (n->eumMediaType() == MVMediaTypeAudio)
        n->setImgThumbnail(MVImageButton::namedImage(QStringLiteral("AudioIcon")));
    return n;
}

QImage splitThumbnail(const DisplayedPicture& picture)
{
    return picture.fitted(KTMediaLoader::thumbnailMaxSide());
}

} // namespace TCRItemEdits
