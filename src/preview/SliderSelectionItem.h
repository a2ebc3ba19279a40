#pragma once

// The band of a slider: its first value and its length, in the slider's
// values. A length of 0 or less means there is no band.
class SliderSelectionItem {
public:
    double dStart() const { return m_dStart; }
    void setDStart(double start) { m_dStart = start; }
    double dLength() const { return m_dLength; }
    void setDLength(double length) { m_dLength = length; }

private:
    double m_dStart = 0.0;
    double m_dLength = 0.0;
};
