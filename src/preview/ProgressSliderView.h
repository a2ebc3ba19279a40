#pragma once

#include "BaseSliderView.h"

// The playback slider: its band is the played part, from 0 to the knob. A
// press anywhere on it takes the following moves and the release, so a drag
// that leaves the slider keeps moving the knob.
class ProgressSliderView : public BaseSliderView {
    Q_OBJECT
public:
    explicit ProgressSliderView(QWidget* parent = nullptr);

    // The band's length becomes the value, then as the base.
    void setDCurValue(double value) override;
    // The range becomes the band's length and the band starts at 0.
    void splitAtPoint(double value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // From a left press to its release.
    bool m_bTrackingMouse = false;
};
