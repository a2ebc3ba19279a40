#pragma once

#include <QString>
#include <QStringList>

// The edit sheet's arithmetic, apart from the widgets. An item has a part
// (the piece of the source it stands for since a split) and a kept range
// inside it, both in seconds on the item's time line, which starts at the
// source's start time (0 is its first picture or sound; see
// MVMediaInfoItem::timeLineLength). The players use that time line too. The
// sheet's slider, band and time fields count from the part's start instead
// ("part time").
namespace TCRTimeLine {

struct Ranges {
    double dSplitStart = 0;
    double dSplitLength = 0;
    double dTrimStart = 0;
    double dTrimLength = 0;
    bool operator==(const Ranges&) const = default;
};

// What the sheet shows for a part, in part time.
struct PartView {
    double sliderLength = 0; // the slider runs from 0 to the part's length
    double bandStart = 0;    // the kept range as a band on it
    double bandLength = 0;
    double startView = 0; // the four time fields (the position field starts at the band's start)
    double endView = 0;
    double keptLength = 0;
    bool operator==(const PartView&) const = default;
};

PartView partView(const Ranges& r);
inline double toSource(const Ranges& r, double partTime) { return partTime + r.dSplitStart; }
inline double toPart(const Ranges& r, double sourceTime) { return sourceTime - r.dSplitStart; }

// The band (part time) written back as the item's kept range (source time).
Ranges withBand(Ranges r, double bandStart, double bandLength);
// The kept range becomes the whole part.
Ranges reset(Ranges r);

// Typed times: a start lies between 0 and the end shown; an end between the
// start shown and the part's end. Start and end differ: an empty kept range
// would convert nothing.
bool isValidStart(double value, double endSeconds);
bool isValidEnd(double value, double startSeconds, double partLength);

// Splitting at a position (part time): the item keeps its start and kept
// start and ends there; the new part runs from there to the old part's end
// and keeps all of it.
struct Split {
    Ranges current;
    Ranges added;
};
Split split(const Ranges& r, double position);

// The name of a split-off part: the base name, or base(k) with the
// smallest k that makes it differ from every name taken, counting up from
// the name last tried (so clip gives clip(1), then clip(2); clip(1) gives
// clip(1)(1)).
QString uniqueSplitName(const QString& base, const QStringList& taken);

// A playing part has ended within a second of its end (not the kept
// range's end; within half of what is played from the kept start when that
// is shorter than two seconds), or when the player says so.
bool isPartFinished(const Ranges& r, double currentTime, bool playerFinished);

} // namespace TCRTimeLine
