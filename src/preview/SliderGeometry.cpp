/*
 * Pure arithmetic for a slider's layout in bottom-left coordinates. A geometry built from the
 * last-drawn track, the inset and the value range maps x to values and back and places the band,
 * knob and handles. Static helpers edit a band in place and convert to widget coordinates.
 * Non-finite intermediate results fall back to the inset or the first value.
 */
#include "SliderGeometry.h"

#include "SliderSelectionItem.h"

#include <algorithm>
#include <cmath>

SliderGeometry::SliderGeometry(const QRectF& track, double xOffset, double minValue, double length)
    : m_track(track)
    , m_xOffset(xOffset)
    , m_minValue(minValue)
    , m_length(length)
{
}

QRectF SliderGeometry::trackRect(double boundsWidth, double xOffset, double yOffset, double trackHeight)
{
    // Width 200 with an inset of 10 gives a track 180 wide starting at x 10; an inset past half
    // the width gives width 0.
    return QRectF(xOffset, yOffset, std::max(0.0, boundsWidth - 2.0 * xOffset), trackHeight);
}

double SliderGeometry::fractionOf(double offset) const
{
    // Dividing by a length of 0 gives infinity or NaN; both become 0, which puts the value at the
    // track's start.
    const double fraction = offset / m_length;
    return std::isfinite(fraction) ? fraction : 0.0;
}

double SliderGeometry::valueAtX(double x) const
{
    const double width = m_track.width();
    // Also catches a NaN width, since the comparison is then false.
    if (!(width > 0.0))
        return m_minValue;
    // The right edge wins should the inset have changed since the last draw.
    if (x < m_xOffset)
        x = m_xOffset;
    if (x > m_track.x() + width)
        x = m_track.x() + width;
    // With the track starting at 10 and 180 wide, and a range from 0 of length 60, x 100 gives 0 +
    // 90/180*60 = 30.
    const double value = m_minValue + (x - m_xOffset) / width * m_length;
    return std::isfinite(value) ? value : m_minValue;
}

double SliderGeometry::xAtValue(double value) const
{
    if (value < m_minValue)
        value = m_minValue;
    if (value > m_minValue + m_length)
        value = m_minValue + m_length;
    const double x = m_xOffset + fractionOf(value - m_minValue) * m_track.width();
    return std::isfinite(x) ? x : m_xOffset;
}

std::optional<QRectF> SliderGeometry::bandRect(double start, double length) const
{
    // The negated comparison also rejects a NaN length.
    if (!(length > 0.0))
        return std::nullopt;
    const double x = m_xOffset + fractionOf(start - m_minValue) * m_track.width();
    const double width = fractionOf(length) * m_track.width();
    if (!std::isfinite(x) || !std::isfinite(width))
        return std::nullopt;
    return QRectF(x, m_track.y(), width, m_track.height());
}

QRectF SliderGeometry::knobRect(double value, double knobYOffset, const QSizeF& knobSize) const
{
    double centre = m_xOffset + fractionOf(value - m_minValue) * m_track.width();
    if (!std::isfinite(centre))
        centre = m_xOffset;
    return QRectF(centre - knobSize.width() / 2.0, knobYOffset, knobSize.width(), knobSize.height());
}

QRectF SliderGeometry::leftHandleRect(double bandStart, const QSizeF& handleSize) const
{
    // The handles stand on the track's upper edge, since y grows upward.
    return QRectF(xAtValue(bandStart) - handleSize.width(), m_track.y() + m_track.height(), handleSize.width(),
                  handleSize.height());
}

QRectF SliderGeometry::rightHandleRect(double bandEnd, const QSizeF& handleSize) const
{
    return QRectF(xAtValue(bandEnd), m_track.y() + m_track.height(), handleSize.width(), handleSize.height());
}

bool SliderGeometry::inGrownTrack(const QPointF& p) const
{
    const double m = kTrackHitMargin;
    return pointInRect(p, m_track.adjusted(-m, -m, m, m));
}

bool SliderGeometry::pointInRect(const QPointF& p, const QRectF& rect)
{
    return p.x() >= rect.x() && p.x() < rect.x() + rect.width() && p.y() > rect.y()
        && p.y() <= rect.y() + rect.height();
}

void SliderGeometry::applyLeftEdge(SliderSelectionItem& band, double v)
{
    const double moved = v - band.dStart();
    // With start 10 and length 20, moving the start to 28 would leave 2; the band instead becomes
    // start 25, length 5, so its end stays at 30.
    if (band.dLength() - moved >= kMinBandLength) {
        band.setDStart(v);
        band.setDLength(band.dLength() - moved);
    } else {
        band.setDStart(band.dStart() + band.dLength() - kMinBandLength);
        band.setDLength(kMinBandLength);
    }
}

void SliderGeometry::applyRightEdge(SliderSelectionItem& band, double v)
{
    const double length = v - band.dStart();
    band.setDLength(length < kMinBandLength ? kMinBandLength : length);
}

bool SliderGeometry::canBeSplited(const SliderSelectionItem& band, double value)
{
    return band.dStart() < value - kSplitMargin && value + kSplitMargin < band.dStart() + band.dLength();
}

QRectF SliderGeometry::toWidget(const QRectF& rect, double boundsHeight)
{
    // A rectangle 4 high at y 2 in bounds 30 high lands at widget y 24.
    return QRectF(rect.x(), boundsHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

QPointF SliderGeometry::fromWidget(const QPointF& widgetPoint, double boundsHeight)
{
    return QPointF(widgetPoint.x(), boundsHeight - widgetPoint.y());
}
