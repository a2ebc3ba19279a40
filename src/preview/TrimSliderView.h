#pragma once

#include "ProgressSliderView.h"

// A progress slider that draws track, band and knob twice at every paint:
// once itself, once through the progress slider's own paint.
class TrimSliderView : public ProgressSliderView {
    Q_OBJECT
public:
    explicit TrimSliderView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
