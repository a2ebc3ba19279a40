#pragma once

#include "KTMedia.h"

#include <QRectF>
#include <QString>

// Edits checked against an item's probed facts before they are kept, so
// that nothing converts from a range or a rectangle the source lacks.
class MediaEditRules {
public:
    // Keeps `length` seconds from `start` seconds into the file (counted
    // from the file's start time, as the players show it). The start must
    // lie inside the file and the length be above 0; a range that runs past
    // the end is cut there. Of a file whose length is unknown, any range
    // with a start of 0 or more and a length above 0 is kept as asked.
    static bool setTrim(KTMedia& media, double start, double length, QString* error);

    // Crops to a rectangle in source pixels of the upright picture; it must
    // have a size and lie inside the picture. Video items only.
    static bool setCrop(KTMedia& media, const QRectF& crop, QString* error);
};
