/*
 * Checks SliderGeometry, which maps between a value range and x positions on a slider track in
 * y-up coordinates, and the static helpers that edit a SliderSelectionItem. Each geometry is built
 * from a track rectangle, 10, a minimum value and a length. The cases cover how values and
 * positions are held to the track, and what happens with NaN, infinities, zero lengths and tracks
 * never drawn. Others check how rectangles and points flip to widget coordinates and back. The
 * band helper supplies items for the edge and split checks.
 */
#include "SliderGeometry.h"
#include "SliderSelectionItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A slider 220 wide with the default insets: the track runs from x 10 to 210,
// 8 high above y 10.
const QRectF kTrack(10, 10, 200, 8);

// Builds a selection item with the given start and length, for the edge and split cases.
SliderSelectionItem band(double start, double length)
{
    SliderSelectionItem item;
    item.setDStart(start);
    item.setDLength(length);
    return item;
}

} // namespace

// trackRect takes the inset off both sides and clamps the width at 0: 220 - 2 * 15 = 190, while 15
// - 2 * 10 gives 0. The track keeps y 10 and height 8 whatever its width.
TEST(SliderGeometry, TrackKeepsItsInsetsAndNeverGoesNegative)
{
    struct Case {
        double boundsWidth, xOffset;
        QRectF expected;
    };
    const Case cases[] = {
        {220, 10, QRectF(10, 10, 200, 8)},
        {220, 15, QRectF(15, 10, 190, 8)},
        {20, 10, QRectF(10, 10, 0, 8)},
        {15, 10, QRectF(10, 10, 0, 8)}, // narrower than its insets
        {0, 10, QRectF(10, 10, 0, 8)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SliderGeometry::trackRect(c.boundsWidth, c.xOffset, 10, 8), c.expected)
            << "width " << c.boundsWidth << " inset " << c.xOffset;
}

// valueAtX maps the track's left edge to minValue and its right edge to minValue + length,
// clamping beyond them. On kTrack with min 100 and length 50, x 60 is (60 - 10) / 200 of the way
// along, giving 100 + 12.5 = 112.5.
TEST(SliderGeometry, XToValueIsHeldToTheTrack)
{
    struct Case {
        QRectF track;
        double minValue, length, x, value;
    };
    const Case cases[] = {
        {kTrack, 0, 1000, 10, 0},
        {kTrack, 0, 1000, 110, 500},
        {kTrack, 0, 1000, 210, 1000},
        {kTrack, 0, 1000, 0, 0},
        {kTrack, 0, 1000, -1e9, 0},
        {kTrack, 0, 1000, 500, 1000},
        {kTrack, 100, 50, 60, 112.5},
        {kTrack, 100, 50, 5, 100},
        {kTrack, 0, 0, 150, 0},
        // A track of width 0 (narrower than its insets) and a track never
        // drawn give the first value.
        {QRectF(10, 10, 0, 8), 100, 50, 10, 100},
        {QRectF(10, 10, 0, 8), 100, 50, 300, 100},
        {QRectF(), 100, 50, 60, 100},
        {QRectF(), 0, 1000, 0, 0},
    };
    for (const Case& c : cases) {
        const SliderGeometry g(c.track, 10, c.minValue, c.length);
        EXPECT_DOUBLE_EQ(g.valueAtX(c.x), c.value) << "x " << c.x << " min " << c.minValue << " length "
                                                   << c.length << " track width " << c.track.width();
    }
}

// xAtValue runs the other way and clamps to the track: 125 with min 100 and length 50 lands at 10
// + 25 / 50 * 200 = 110. +infinity clamps to 210, while -infinity and NaN go to the start at 10.
TEST(SliderGeometry, ValueToXIsHeldToTheRangeAndAlwaysFinite)
{
    struct Case {
        double minValue, length, value, x;
    };
    const Case cases[] = {
        {0, 1000, 0, 10},      {0, 1000, 250, 60},     {0, 1000, 1000, 210},   {0, 1000, -5, 10},
        {0, 1000, 2000, 210},  {0, 1000, kInf, 210},   {0, 1000, -kInf, 10},   {0, 1000, kNaN, 10},
        {100, 50, 125, 110},   {100, 50, 0, 10},       {100, 50, 1e300, 210},
        // A length of 0 puts every value at the track's start.
        {0, 0, 0, 10},         {0, 0, 500, 10},        {100, 0, 50, 10},       {0, 0, kInf, 10},
    };
    for (const Case& c : cases) {
        const SliderGeometry g(kTrack, 10, c.minValue, c.length);
        const double x = g.xAtValue(c.value);
        EXPECT_DOUBLE_EQ(x, c.x) << "value " << c.value << " min " << c.minValue << " length " << c.length;
    }
}

// Over a range from 30 to 7230, each value mapped to x and back returns within 1e-9, ends
// included.
TEST(SliderGeometry, ValuesInTheRangeSurviveTheRoundTrip)
{
    const SliderGeometry g(kTrack, 10, 30, 7200);
    for (double value : {30.0, 31.5, 1234.25, 3630.0, 7229.0, 7230.0})
        EXPECT_NEAR(g.valueAtX(g.xAtValue(value)), value, 1e-9) << value;
}

// The knob and the band are not held to the track; an impossible position
// falls back to the track's start or draws no band.
TEST(SliderGeometry, KnobAndBandRectangles)
{
    // knobRect centres the knob on the value's x, unclamped, at the given y. 250 lands at x 60, so
    // the knob starts at 60 - 8 = 52, and 2000 at 410 - 8 = 402. A zero length or a non-finite
    // value falls back to the track start, 10 - 8 = 2. So does 1e300 over a length of 1e-300,
    // whose position overflows.
    const QSizeF knob(16, 16);
    struct KnobCase {
        double minValue, length, value;
        QRectF expected;
    };
    const KnobCase knobs[] = {
        {0, 1000, 250, QRectF(52, 7, 16, 16)},
        {0, 1000, 0, QRectF(2, 7, 16, 16)},
        {0, 1000, 2000, QRectF(402, 7, 16, 16)}, // beyond the track's end
        {0, 1000, -500, QRectF(-98, 7, 16, 16)},
        {100, 50, 125, QRectF(102, 7, 16, 16)},
        {0, 0, 250, QRectF(2, 7, 16, 16)},
        {0, 1000, kNaN, QRectF(2, 7, 16, 16)},
        {0, 1000, kInf, QRectF(2, 7, 16, 16)},
        {0, 1e-300, 1e300, QRectF(2, 7, 16, 16)},
    };
    for (const KnobCase& c : knobs) {
        const SliderGeometry g(kTrack, 10, c.minValue, c.length);
        EXPECT_EQ(g.knobRect(c.value, 7, knob), c.expected)
            << "value " << c.value << " min " << c.minValue << " length " << c.length;
    }
    // A missing knob image has size 0.
    EXPECT_EQ(SliderGeometry(kTrack, 10, 0, 1000).knobRect(500, 7, QSizeF(0, 0)), QRectF(110, 7, 0, 0));

    // bandRect scales start and length as xAtValue does, but without clamping: start 100 and
    // length 400 of 1000 give x 30 and width 80, at the track's y and height. A band of zero,
    // negative or NaN length has no rectangle. A range of length 0 gives a zero-wide rectangle at
    // the track start.
    struct BandCase {
        double length, start, bandLength;
        std::optional<QRectF> expected;
    };
    const BandCase bands[] = {
        {1000, 100, 400, QRectF(30, 10, 80, 8)},
        {1000, -100, 200, QRectF(-10, 10, 40, 8)},
        {1000, 900, 500, QRectF(190, 10, 100, 8)},
        {1000, 100, 0, std::nullopt},
        {1000, 0, -1, std::nullopt},
        {1000, 0, kNaN, std::nullopt},
        {0, 100, 400, QRectF(10, 10, 0, 8)},
    };
    for (const BandCase& c : bands) {
        const SliderGeometry g(kTrack, 10, 0, c.length);
        EXPECT_EQ(g.bandRect(c.start, c.bandLength), c.expected)
            << "band " << c.start << "+" << c.bandLength << " of " << c.length;
    }
}

// The handles stand on the track at the band's ends, held to the track's
// ends even where the band runs past them.
TEST(SliderGeometry, HandlesStandOnTheTrackAtTheBandsEnds)
{
    // The left handle ends at the x of the band's start and the right handle begins at the x of
    // its end. Both are clamped to 10..210 and stand at y 18, the track's top. Start 100 gives 30
    // - 9 = 21, an end at 1400 stops at 210, and a start of -300 gives 10 - 9 = 1.
    const QSizeF handle(9, 16);
    struct Case {
        double start, length;
        QRectF left, right;
    };
    const Case cases[] = {
        {100, 400, QRectF(21, 18, 9, 16), QRectF(110, 18, 9, 16)},
        {0, 1000, QRectF(1, 18, 9, 16), QRectF(210, 18, 9, 16)},
        {900, 500, QRectF(181, 18, 9, 16), QRectF(210, 18, 9, 16)},
        {-300, 100, QRectF(1, 18, 9, 16), QRectF(10, 18, 9, 16)},
    };
    const SliderGeometry g(kTrack, 10, 0, 1000);
    for (const Case& c : cases) {
        EXPECT_EQ(g.leftHandleRect(c.start, handle), c.left) << c.start << "+" << c.length;
        EXPECT_EQ(g.rightHandleRect(c.start + c.length, handle), c.right) << c.start << "+" << c.length;
    }
}

// Points are the centres of the pixels 5 and 6 out from each side of the
// track (rows 10..17, columns 10..209).
TEST(SliderGeometry, PressesUpToFivePixelsAroundTheTrackHitIt)
{
    struct Case {
        const char* where;
        QPointF p;
        bool hit;
    };
    // Grown by 5, the track covers x 5 to 215 and y 5 to 23, so 5.5 from an edge is in and 4.5 out
    // on each side. The corner row shows the growth is a plain rectangle.
    const Case cases[] = {
        {"5 left", {5.5, 14.5}, true},       {"6 left", {4.5, 14.5}, false},
        {"5 right", {214.5, 14.5}, true},    {"6 right", {215.5, 14.5}, false},
        {"5 below", {100.5, 5.5}, true},     {"6 below", {100.5, 4.5}, false},
        {"5 above", {100.5, 22.5}, true},    {"6 above", {100.5, 23.5}, false},
        {"5 out at a corner", {5.5, 22.5}, true},
        {"on the track", {100.5, 14.5}, true},
    };
    const SliderGeometry g(kTrack, 10, 0, 1000);
    for (const Case& c : cases)
        EXPECT_EQ(g.inGrownTrack(c.p), c.hit) << c.where;

    // A track never drawn is a point at the origin.
    const SliderGeometry undrawn(QRectF(), 10, 0, 1000);
    // The undrawn track grown by 5 reaches no further than 5 from the origin, so a point at x
    // 100.5 misses it.
    EXPECT_FALSE(undrawn.inGrownTrack(QPointF(100.5, 14.5)));
}

// A point at a widget pixel's top-left corner lands in that pixel's
// rectangle once both are turned upside down.
TEST(SliderGeometry, FlippedPointsFallInTheFlippedPixels)
{
    // toWidget flips y as height - y - h, so kTrack's bottom 10 and height 8 become 40 - 18 = 22.
    // For row 5, the widget pixel's top-left is at y 34, which flips back to y 6, the row's upper
    // edge. So pointInRect must count the upper edge of [5, 6] as inside and the lower edge of [6,
    // 7] as outside.
    const double height = 40;
    for (int row = 0; row < 40; ++row) {
        const QRectF pixel = SliderGeometry::toWidget(QRectF(3, row, 1, 1), height);
        const QPointF corner = SliderGeometry::fromWidget(pixel.topLeft(), height);
        EXPECT_TRUE(SliderGeometry::pointInRect(corner, QRectF(3, row, 1, 1))) << "row " << row;
        EXPECT_FALSE(SliderGeometry::pointInRect(corner, QRectF(3, row + 1, 1, 1))) << "row " << row;
        EXPECT_FALSE(SliderGeometry::pointInRect(corner, QRectF(3, row - 1, 1, 1))) << "row " << row;
    }
    EXPECT_EQ(SliderGeometry::toWidget(kTrack, height), QRectF(10, 22, 200, 8));
}

// Each edge keeps the opposite end fixed and holds the band at least 5 long. Moving the left edge
// to 150 keeps the end at 500, leaving 350, and any value past 495 stops at 495. The right edge
// ends the band at the value, but no earlier than start + 5.
TEST(SliderGeometry, HandleEdgesKeepTheShortestBand)
{
    struct Case {
        const char* name;
        bool leftEdge;
        double start, length, v;
        double newStart, newLength;
    };
    const Case cases[] = {
        {"left in", true, 100, 400, 150, 150, 350},
        {"left out", true, 100, 400, 50, 50, 450},
        {"left to 5 before the end", true, 100, 400, 495, 495, 5},
        {"left to 4 before the end", true, 100, 400, 496, 495, 5},
        {"left past the end", true, 100, 400, 800, 495, 5},
        {"right in", false, 100, 400, 300, 100, 200},
        {"right out", false, 100, 400, 900, 100, 800},
        {"right to 5 after the start", false, 100, 400, 105, 100, 5},
        {"right to 4 after the start", false, 100, 400, 104, 100, 5},
        {"right before the start", false, 100, 400, 50, 100, 5},
        // Near the range's end the shortest band reaches past it.
        {"right at the end of a range of 1000", false, 998, 2, 1000, 998, 5},
    };
    for (const Case& c : cases) {
        SliderSelectionItem item = band(c.start, c.length);
        if (c.leftEdge)
            SliderGeometry::applyLeftEdge(item, c.v);
        else
            SliderGeometry::applyRightEdge(item, c.v);
        EXPECT_DOUBLE_EQ(item.dStart(), c.newStart) << c.name;
        EXPECT_DOUBLE_EQ(item.dLength(), c.newLength) << c.name;
    }
}

// canBeSplited needs the value strictly more than 2 from both ends. On a band from 100 to 500, 102
// and 498 fail while 102.001 and 497.999 pass. A band only 4 long has no such value, and a zero or
// negative length never splits.
TEST(SliderGeometry, SplitNeedsTheValueMoreThanTwoInsideTheBand)
{
    struct Case {
        double start, length, value;
        bool can;
    };
    const Case cases[] = {
        {100, 400, 300, true},    {100, 400, 102, false},   {100, 400, 102.001, true},
        {100, 400, 498, false},   {100, 400, 497.999, true}, {100, 400, 50, false},
        {100, 400, 600, false},   {100, 4, 102, false},      {100, 0, 100, false},
        {100, -1, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SliderGeometry::canBeSplited(band(c.start, c.length), c.value), c.can)
            << c.start << "+" << c.length << " at " << c.value;
}
