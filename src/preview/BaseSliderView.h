#pragma once

#include "SliderGeometry.h"
#include "SliderSelectionItem.h"

#include <QImage>
#include <QRectF>
#include <QWidget>

class QMouseEvent;
class QPainter;
class SliderViewDelegate;

// A horizontal slider for a time position, drawn from the interface images:
// a track between two insets, an optional band over it (the "selection") and
// a knob at the current value. Values are in the caller's unit (seconds
// everywhere). Rectangles and points of this class have their origin at the
// bottom-left corner of the bounds, y upward (see SliderGeometry).
//
// The base class takes no mouse event itself: subclasses route their events
// into mouseDownAt, mouseDraggedTo and mouseUpAt.
class BaseSliderView : public QWidget {
    Q_OBJECT
public:
    explicit BaseSliderView(QWidget* parent = nullptr);
    ~BaseSliderView() override;

    // Stored unchanged (a value beyond the range draws the knob beyond the
    // track); redraws; tells nobody.
    double dCurValue() const;
    virtual void setDCurValue(double value);
    // Like setDCurValue, then tells the delegate the value changed.
    void seekToValue(double value);

    // Plain accessors: no redraw, no notification.
    double dMinValue() const;
    void setDMinValue(double value);
    double dLength() const;
    void setDLength(double length);
    double sliderXOffset() const;
    void setSliderXOffset(double offset);
    double sliderYOffset() const;
    void setSliderYOffset(double offset);
    double knobYOffset() const;
    void setKnobYOffset(double offset);

    // The band; redraws, tells nobody.
    void setSelection(double start, double length);
    double selectionStart() const { return itemSelection.dStart(); }
    double selectionLength() const { return itemSelection.dLength(); }

    // Conversions over the track as last drawn.
    double curProgressWithXValue(double x) const;
    double curXValueWithProgress(double value) const;

    // Not owned: a delegate that goes first must be cleared here.
    SliderViewDelegate* delegate() const;
    void setDelegate(SliderViewDelegate* delegate);

    // The control's own enabled flag. Qt's enabled state is left on, so that a
    // split slider's handles keep moving; a disabled slider ignores knob drags
    // and looks the same.
    void setEnabled(bool enabled);
    bool isEnabled() const;

    // A state number for the owner; the slider itself never reads it.
    int curRecSliderState() const;
    void setCurRecSliderState(int state);

    // The steps of a knob drag, at points in this class's coordinates. A press
    // within SliderGeometry::kTrackHitMargin of the track starts a drag and
    // puts the knob at the press point. None of them redraws.
    void mouseDownAt(const QPointF& p);
    void mouseDraggedTo(const QPointF& p);
    void mouseUpAt(const QPointF& p);
    bool isDraggingKnob() const { return bDraggingKnob; }

    // The track and the knob as last drawn (zero before the first draw).
    QRectF rcSlider() const { return m_rcSlider; }
    QRectF rcKnob() const { return m_rcKnob; }

protected:
    // Pass the value on to the delegate.
    void beginDragAt(double value);
    void didChangeValue(double value);
    void endDragAt(double value);

    // Track, band and knob.
    void draw(QPainter& painter);
    virtual void drawSlider(QPainter& painter);
    virtual void drawSelections(QPainter& painter);
    virtual void drawKnob(QPainter& painter);
    void paintEvent(QPaintEvent* event) override;

    // The value without a redraw.
    void storeDCurValue(double value) { m_dCurValue = value; }

    SliderGeometry geometry() const;
    // Where a mouse event happened, in this class's coordinates.
    QPointF pointOf(const QMouseEvent* event) const;
    // An image stretched whole into a rectangle in this class's coordinates;
    // a null image draws nothing.
    void drawImageInRect(QPainter& painter, const QImage& image, const QRectF& rect) const;
    // A horizontal three-part image: the ends at their own widths, the middle
    // stretched between them.
    void drawThreePartImage(QPainter& painter, const QRectF& rect, const QImage& left, const QImage& middle,
                            const QImage& right) const;
    static QImage interfaceImage(const char* key);
    static QSizeF sizeOf(const QImage& image);

    SliderSelectionItem itemSelection;
    bool bDraggingKnob = false;

private:
    double m_dCurValue = 0.0;
    int eumCurSliderState = 0;
    double m_sliderXOffset = 10.0;
    double m_sliderYOffset = 10.0;
    double m_knobYOffset = 7.0;
    double m_dMinValue = 0.0;
    double m_dLength = 1000.0;
    bool m_bEnabled = true;
    QRectF m_rcSlider;
    QRectF m_rcKnob;
    SliderViewDelegate* m_delegate = nullptr;
};
