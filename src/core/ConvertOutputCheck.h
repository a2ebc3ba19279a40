#pragma once

#include "KTMedia.h"

#include <QString>

// Looks at a finished conversion's output: ffmpeg can exit with status 0 and
// yet have written nothing usable (a file it could not seek in, a source that
// holds less than its header promises, a source cut short while it was read).
class ConvertOutputCheck {
public:
    // The seconds the output should last: the kept range, held to what the
    // source has after the range's start.
    static double expectedLength(const KTMedia& media);
    // The same for a source whose content lasts the given seconds.
    static double expectedLength(const KTMedia& media, double content);

    // Why the source cannot be the one that was loaded (its size, its
    // modification time or the file itself differ from those the probe saw,
    // or it is gone), in a few words; empty when it is the same. An output
    // made from a changed source is no conversion of the item the user
    // chose, however long it lasts. Items that were never probed pass.
    static QString sourceChange(const KTMedia& media);

    // True when the output holds every stream the profile promises for this
    // source and lasts about as long as expected. Otherwise false with a
    // short reason ("output holds no video", "output is 19.9 s of 40.0 s").
    // A short output is judged against where the source's packets really
    // end (a source can hold less than its header states): read from the
    // source, which must be the one loaded (sourceChange).
    static bool verify(const KTMedia& media, const QString& outputPath, QString* reason);

    // An output shorter than this share of the expected length, and more
    // than kMaxShortfall seconds short, is incomplete.
    static constexpr double kMinShare = 0.9;
    static constexpr double kMaxShortfall = 1.0;
};
