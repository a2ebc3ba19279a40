#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

class SliderSelectionItem;

// Where the parts of a slider lie and how x positions and values map onto
// each other, as plain arithmetic.
//
// Rectangles and points here have their origin at the bottom-left corner of
// the slider's bounds, y growing upward, so that the offsets read as
// "above the bottom edge". toWidget and fromWidget turn them into Qt's
// top-down widget coordinates (y_qt = height - y - h), once, at the edge.
//
// No operation answers NaN or infinity for finite inputs: a track of width 0
// (never drawn, or narrower than its insets) maps every x to the first
// value, and a length of 0 puts every value at the track's start.
class SliderGeometry {
public:
    // How far around the track a press still counts as a press on it.
    static constexpr double kTrackHitMargin = 5.0;
    // The shortest band the split slider's handles leave.
    static constexpr double kMinBandLength = 5.0;
    // How far the value must lie inside the band for a split.
    static constexpr double kSplitMargin = 2.0;

    // track: the track as last drawn; xOffset: the slider's inset (the x of
    // the first value); minValue and length: the range.
    SliderGeometry(const QRectF& track, double xOffset, double minValue, double length);

    // The track inside bounds of that width: inset by xOffset on both sides
    // (no narrower than 0), bottom edge at yOffset, trackHeight high.
    static QRectF trackRect(double boundsWidth, double xOffset, double yOffset, double trackHeight);

    // An x position as a value: x is held to the track first.
    double valueAtX(double x) const;
    // A value as an x position: the value is held to the range first.
    double xAtValue(double value) const;

    // The band over the track (not held to it); none for a length of 0 or
    // less, or one too large to place.
    std::optional<QRectF> bandRect(double start, double length) const;
    // The knob centred on the value (not held to the track), its bottom edge
    // at knobYOffset.
    QRectF knobRect(double value, double knobYOffset, const QSizeF& knobSize) const;
    // The split slider's handles stand on the track: the left one with its
    // right edge at the band's start, the right one with its left edge at the
    // band's end, both held to the track's ends.
    QRectF leftHandleRect(double bandStart, const QSizeF& handleSize) const;
    QRectF rightHandleRect(double bandEnd, const QSizeF& handleSize) const;

    // The track grown by kTrackHitMargin on every side contains the point.
    bool inGrownTrack(const QPointF& p) const;
    // Containment as Qt's pixel rows and columns have it, seen upside down:
    // x from the left edge up to (not including) the right edge, y above the
    // bottom edge up to and including the top edge. So a press on a widget
    // pixel is inside exactly when that pixel is.
    static bool pointInRect(const QPointF& p, const QRectF& rect);

    // The left handle moved to a new start v: the end stays, and the band
    // keeps at least kMinBandLength (its start is pushed back for that).
    static void applyLeftEdge(SliderSelectionItem& band, double v);
    // The right handle moved to a new end v: the start stays, and the band
    // keeps at least kMinBandLength.
    static void applyRightEdge(SliderSelectionItem& band, double v);
    // The value lies more than kSplitMargin inside the band at both ends.
    static bool canBeSplited(const SliderSelectionItem& band, double value);

    static QRectF toWidget(const QRectF& rect, double boundsHeight);
    static QPointF fromWidget(const QPointF& widgetPoint, double boundsHeight);

    const QRectF& track() const { return m_track; }

private:
    // value offset / length as a finite fraction of the track (0 otherwise).
    double fractionOf(double offset) const;

    QRectF m_track;
    double m_xOffset;
    double m_minValue;
    double m_length;
};
