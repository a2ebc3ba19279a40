#pragma once

#include "BaseSliderView.h"

// The edit sheet's slider: the band is the kept range, with a handle on the
// track at each of its ends; the knob is the playback position. Handle drags
// work whether or not the slider is enabled (see setEnabled) and never move
// the knob; the band keeps at least SliderGeometry::kMinBandLength.
class SplitSliderView : public BaseSliderView {
    Q_OBJECT
public:
    explicit SplitSliderView(QWidget* parent = nullptr);

    // The band itself, for the owner to change in place (then it sets the
    // value and asks for a redraw).
    SliderSelectionItem* selectionItem();
    // The value lies more than 2.0 inside the band at both ends.
    bool canBeSplited() const;
    // The range becomes the band's length and the band starts at 0.
    void splitAtPoint(double value);
    // With the value strictly inside a band of a length other than 0: range
    // and band end at the value, measured from the band's start, and the
    // value becomes 0. No redraw.
    void splitAtCurPoint();

    // The handles as last drawn (zero before the first draw).
    QRectF rcClipLeft() const { return m_rcClipLeft; }
    QRectF rcClipRight() const { return m_rcClipRight; }

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void draw2Clips(QPainter& painter);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool bDraggingLeftClip = false;
    bool bDraggingRightClip = false;
    QRectF m_rcClipLeft;
    QRectF m_rcClipRight;
    // From the press point to the inner edge of the grabbed handle.
    double dDragXoffset = 0.0;
};
