#pragma once

#include <QImage>

#include <cstdint>

struct AVStream;

// How a stored picture is turned to be shown upright, read off the display
// matrix of its stream: an optional left-right mirror, then a clockwise turn
// by a right angle. Matrices that do not map the picture onto itself by such
// steps count as upright.
struct MVFrameOrientation {
    int turn = 0;        // clockwise degrees: 0, 90, 180 or 270
    bool mirror = false; // left and right swapped before the turn

    // From the nine 32-bit values of a display matrix (none: upright).
    static MVFrameOrientation fromDisplayMatrix(const int32_t* matrix);
    // From the display matrix a stream carries (none: upright).
    static MVFrameOrientation ofStream(const AVStream* stream);

    bool isUpright() const { return turn == 0 && !mirror; }
    bool swapsSize() const { return turn == 90 || turn == 270; }
    QImage apply(const QImage& image) const;

    bool operator==(const MVFrameOrientation&) const = default;
};
