#pragma once

class BaseSliderView;
class SplitSliderView;

// What a slider tells its owner. Every operation is optional: the defaults do
// nothing. The receivers read the slider's value (and the split slider's band)
// inside these calls.
class SliderViewDelegate {
public:
    virtual ~SliderViewDelegate() = default;
    // A knob drag began; the value is already the press point's.
    virtual void sliderViewBeginDragAt(BaseSliderView* /*slider*/, double /*value*/) {}
    // The knob moved during a drag, or seekToValue was called.
    virtual void sliderViewDidChangeValue(BaseSliderView* /*slider*/, double /*value*/) {}
    // The knob drag ended; the value is the release point's.
    virtual void sliderViewEndDragAt(BaseSliderView* /*slider*/, double /*value*/) {}
    // A handle drag began; the band already reflects the press.
    virtual void splitSliderViewBeginDragClip(SplitSliderView* /*slider*/, bool /*bLeftClip*/) {}
    // The band changed during a handle drag.
    virtual void splitSliderViewDragClipTo(SplitSliderView* /*slider*/, bool /*bLeftClip*/) {}
    // The handle was released; the band is final.
    virtual void splitSliderViewEndDragClip(SplitSliderView* /*slider*/, bool /*bLeftClip*/) {}
};
