#pragma once

#include "DisplayedPicture.h"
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
// apart from every output name. An audio part gets the audio icon as its
// thumbnail; a video part keeps its item's until the picture on screen is
// made into its own (splitThumbnail).
KTMediaPtr split(const KTMediaPtr& item, double position, const QStringList& outputNames);

// The picture as a split part's thumbnail: no larger than the loader's (a
// 4K picture is tens of megabytes kept for a list row); null without one.
// Costly for a large picture: made off the main thread.
QImage splitThumbnail(const DisplayedPicture& picture);

} // namespace TCRItemEdits
