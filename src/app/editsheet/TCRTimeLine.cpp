#include "TCRTimeLine.h"

#include "KTMediaAdder.h"

#include <algorithm>
#include <cmath>

namespace TCRTimeLine {

namespace {
// Playback this close to the part's end counts as its end.
constexpr double kEndMargin = 1.0;
} // namespace

PartView partView(const Ranges& r)
{
    PartView v;
    v.sliderLength = r.dSplitLength;
    v.bandStart = r.dTrimStart - r.dSplitStart;
    v.bandLength = r.dTrimLength;
    v.startView = v.bandStart;
    v.endView = v.bandStart + v.bandLength;
    v.keptLength = v.bandLength;
    return v;
}

Ranges withBand(Ranges r, double bandStart, double bandLength)
{
    r.dTrimStart = bandStart + r.dSplitStart;
    r.dTrimLength = bandLength;
    return r;
}

Ranges reset(Ranges r)
{
    r.dTrimStart = r.dSplitStart;
    r.dTrimLength = r.dSplitLength;
    return r;
}

bool isValidStart(double value, double endSeconds)
{
    return value >= 0 && value < endSeconds;
}

bool isValidEnd(double value, double startSeconds, double partLength)
{
    return value > startSeconds && value <= partLength;
}


Split split(const Ranges& r, double position)
{
    const double oldEnd = r.dSplitStart + r.dSplitLength;
    const double at = toSource(r, position);
    Split s;
    s.current = r;
    s.current.dTrimLength = at - r.dTrimStart;
    s.current.dSplitLength = (r.dTrimStart - r.dSplitStart) + s.current.dTrimLength;
    s.added.dSplitStart = s.current.dTrimStart + s.current.dTrimLength;
    s.added.dSplitLength = oldEnd - s.added.dSplitStart;
    s.added.dTrimStart = s.added.dSplitStart;
    s.added.dTrimLength = s.added.dSplitLength;
    return s;
}

QString uniqueSplitName(const QString& base, const QStringList& taken)
{
    return KTMediaAdder::uniqueOutputName(base, taken);
}

bool isPartFinished(const Ranges& r, double currentTime, bool playerFinished)
{
    // A stretch shorter than two margins would count as ended from its very
    // start, and be replayed at every tick before its first picture shows:
    // its margin is half of what is played.
    const double end = r.dSplitStart + r.dSplitLength;
    const double margin = std::min(kEndMargin, (end - r.dTrimStart) / 2);
    return playerFinished || std::abs(end - currentTime) < margin;
}

} // namespace TCRTimeLine
