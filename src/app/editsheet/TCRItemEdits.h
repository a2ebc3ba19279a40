#pragma once

#include "KTMedia.h"
#include "TCRTimeLine.h"

#include <QImage>
#include <QStringList>

// What the edit sheet writes into the items: their part and kept ranges,
// and the split that cuts an item in two at a position. No widgets.
namespace TCRItemEdits {

TCRTimeLine::Ranges rangesOf(const KTMedia& media);
void storeRanges(KTMedia& media, const TCRTimeLine::Ranges& ranges);

// Cuts the item at the position (seconds on its part's view): the item keeps
// the part before it, the returned copy holds the part after it, named
// apart from every output name, with the picture on screen (or the audio
// icon) as its thumbnail.
KTMediaPtr split(const KTMediaPtr& item, double position, const QStringList& outputNames, const QImage& frame);

} // namespace TCRItemEdits
