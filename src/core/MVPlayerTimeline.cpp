/*
 * Holds the player's time line as a start and a length, set from the probe and then from the
 * container, and keeps any time inside it.
 */
#include "MVPlayerTimeline.h"

#include <cmath>

void MVPlayerTimeline::setProbed(double startTime, double length)
{
    m_start = startTime;
    m_duration = length;
    m_known = length > 0;
}

void MVPlayerTimeline::setOpened(double startTime, double containerDuration, double probedLength)
{
    m_start = startTime;
    // The shorter of the two lengths above 0: probed 10 s with a container's 12 s gives 10; a
    // probed 0 gives the container's.
    m_duration = probedLength > 0 && (containerDuration <= 0 || probedLength < containerDuration) ? probedLength
                                                                                                : containerDuration;
    m_known = true;
}

double MVPlayerTimeline::clamp(double t) const
{
    if (!std::isfinite(t))
        t = m_start;
    if (t < m_start)
        return m_start;
    if (m_known && m_duration > 0 && t > m_start + m_duration)
        return m_start + m_duration;
    return t;
}
