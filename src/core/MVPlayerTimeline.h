#pragma once

// The time line a player plays on: from the source's start time for the
// item's length, in the source's seconds. Until the file is open the probed
// facts stand for it; once open, the container's start time counts, and the
// probed length unless the container states a shorter one (the probed time
// line ends where the pictures and the sound end; a container can state
// more). Times outside it are held to it.
class MVPlayerTimeline {
public:
    // Before the open: the probed start time and length (none when 0 or less).
    void setProbed(double startTime, double length);
    // At the open: the container's start time and duration (0 or less: none).
    void setOpened(double startTime, double containerDuration, double probedLength);

    double start() const { return m_start; }
    // The time held to the time line; a time that is not finite is its start.
    double clamp(double t) const;

private:
    double m_start = 0;
    double m_duration = 0;
    bool m_known = false;
};
