#pragma once

#include <QtGlobal>

class ZEPSliderView;

// What a slide show tells its owner. Both operations are optional: one that is
// not overridden does nothing.
class ZEPSliderViewDelegate {
public:
    virtual ~ZEPSliderViewDelegate() = default;

    // The mouse button was released over the show; index is the slide shown.
    virtual void QORSliderViewDidClickIndex(ZEPSliderView* view, qint64 index)
    {
        (void)view;
        (void)index;
    }
    // A new slide is now shown.
    virtual void QORSliderViewShowIndex(ZEPSliderView* view, qint64 index)
    {
        (void)view;
        (void)index;
    }
};
