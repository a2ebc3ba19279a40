/*
 * Each conversion between an x position and a value builds a fresh SliderGeometry from the stored
 * fields. That geometry uses the track rectangle saved by the last drawSlider, so a change of
 * range or offsets takes effect in conversions at once but on screen only at the next paint. A
 * paint draws the track, then the band, then the knob. Each image is flipped from this class's
 * bottom-up coordinates to the widget's and cut to the widget's bounds. A press near the track
 * sets bDraggingKnob; only while it is set do moves and the release count. The delegate hears each
 * step through beginDragAt, didChangeValue and endDragAt.
 */
#include "BaseSliderView.h"

#include "GlobalRes.h"
#include "SliderViewDelegate.h"

#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Debug level: the band logs at every draw.
Q_LOGGING_CATEGORY(lcSlider, "velmo.slider", QtWarningMsg)

} // namespace

BaseSliderView::BaseSliderView(QWidget* parent)
    : QWidget(parent)
{
    // m_dMinValue is already 0 here, since member initialisers run before the body. The length of
    // -1 keeps drawSelections from drawing any band until setSelection gives a positive length.
    itemSelection.setDStart(m_dMinValue);
    itemSelection.setDLength(-1.0);
}

BaseSliderView::~BaseSliderView() = default;

double BaseSliderView::dCurValue() const
{
    return m_dCurValue;
}

void BaseSliderView::setDCurValue(double value)
{
    m_dCurValue = value;
    update();
}

void BaseSliderView::seekToValue(double value)
{
    m_dCurValue = value;
    update();
    // The delegate hears sliderViewDidChangeValue here even though no drag is under way.
    didChangeValue(value);
}

double BaseSliderView::dMinValue() const
{
    return m_dMinValue;
}

void BaseSliderView::setDMinValue(double value)
{
    m_dMinValue = value;
}

double BaseSliderView::dLength() const
{
    return m_dLength;
}

void BaseSliderView::setDLength(double length)
{
    m_dLength = length;
}

double BaseSliderView::sliderXOffset() const
{
    return m_sliderXOffset;
}

void BaseSliderView::setSliderXOffset(double offset)
{
    m_sliderXOffset = offset;
}

double BaseSliderView::sliderYOffset() const
{
    return m_sliderYOffset;
}

void BaseSliderView::setSliderYOffset(double offset)
{
    m_sliderYOffset = offset;
}

double BaseSliderView::knobYOffset() const
{
    return m_knobYOffset;
}

void BaseSliderView::setKnobYOffset(double offset)
{
    m_knobYOffset = offset;
}

void BaseSliderView::setSelection(double start, double length)
{
    itemSelection.setDStart(start);
    itemSelection.setDLength(length);
    update();
}

double BaseSliderView::curProgressWithXValue(double x) const
{
    // Before the first paint m_rcSlider is an empty rectangle, and the conversion works over that.
    return geometry().valueAtX(x);
}

double BaseSliderView::curXValueWithProgress(double value) const
{
    return geometry().xAtValue(value);
}

SliderViewDelegate* BaseSliderView::delegate() const
{
    return m_delegate;
}

void BaseSliderView::setDelegate(SliderViewDelegate* delegate)
{
    m_delegate = delegate;
}

void BaseSliderView::setEnabled(bool enabled)
{
    m_bEnabled = enabled;
}

bool BaseSliderView::isEnabled() const
{
    return m_bEnabled;
}

int BaseSliderView::curRecSliderState() const
{
    return eumCurSliderState;
}

void BaseSliderView::setCurRecSliderState(int state)
{
    eumCurSliderState = state;
}

void BaseSliderView::mouseDownAt(const QPointF& p)
{
    if (!m_bEnabled)
        return;
    // Cleared first, so that after a press off the track the drag and release steps that follow do
    // nothing.
    bDraggingKnob = false;
    if (geometry().inGrownTrack(p)) {
        bDraggingKnob = true;
        // The knob jumps to the press point, and the delegate gets that value as the start of the
        // drag rather than as a change.
        m_dCurValue = curProgressWithXValue(p.x());
        beginDragAt(m_dCurValue);
    }
}

void BaseSliderView::mouseDraggedTo(const QPointF& p)
{
    if (!m_bEnabled || !bDraggingKnob)
        return;
    m_dCurValue = curProgressWithXValue(p.x());
    // Each move reports the new value, but nothing redraws here: whoever routes the events must
    // call update.
    didChangeValue(m_dCurValue);
}

void BaseSliderView::mouseUpAt(const QPointF& p)
{
    if (!m_bEnabled || !bDraggingKnob)
        return;
    // Cleared before endDragAt, so a delegate that reads isDraggingKnob during the callback
    // already sees the drag as over.
    bDraggingKnob = false;
    m_dCurValue = curProgressWithXValue(p.x());
    endDragAt(m_dCurValue);
}

void BaseSliderView::beginDragAt(double value)
{
    if (m_delegate)
        m_delegate->sliderViewBeginDragAt(this, value);
}

void BaseSliderView::didChangeValue(double value)
{
    if (m_delegate)
        m_delegate->sliderViewDidChangeValue(this, value);
}

void BaseSliderView::endDragAt(double value)
{
    if (m_delegate)
        m_delegate->sliderViewEndDragAt(this, value);
}

void BaseSliderView::draw(QPainter& painter)
{
    // drawSlider must run first, because geometry() in the band and knob steps reads the
    // m_rcSlider it stores. The order also puts the knob on top of the band.
    drawSlider(painter);
    drawSelections(painter);
    drawKnob(painter);
}

void BaseSliderView::drawSlider(QPainter& painter)
{
    const QImage left = interfaceImage("SliderView_SliderLeftImg");
    // The track is recomputed from the current width and offsets at every paint. Its height is the
    // left end image's height, and the result is stored for every later conversion.
    m_rcSlider = SliderGeometry::trackRect(width(), m_sliderXOffset, m_sliderYOffset, sizeOf(left).height());
    drawThreePartImage(painter, m_rcSlider, left, interfaceImage("SliderView_SliderMiddleImg"),
                       interfaceImage("SliderView_SliderRightImg"));
}

void BaseSliderView::drawSelections(QPainter& painter)
{
    // A length of zero or less, such as the constructor's -1, draws no band and only logs.
    if (itemSelection.dLength() > 0.0) {
        // When bandRect yields no rectangle, the band is skipped but the debug line is still
        // written.
        if (const auto band = geometry().bandRect(itemSelection.dStart(), itemSelection.dLength()))
            drawThreePartImage(painter, *band, interfaceImage("SliderView_SliderLeftSecImg"),
                               interfaceImage("SliderView_SliderMiddleSecImg"),
                               interfaceImage("SliderView_SliderRightSecImg"));
        qCDebug(lcSlider, "111 selection");
    } else {
        qCDebug(lcSlider, "0 selection");
    }
}

void BaseSliderView::drawKnob(QPainter& painter)
{
    const QImage knob = interfaceImage("SliderView_KnobImg");
    // Kept so that rcKnob reports where the knob was last drawn.
    m_rcKnob = geometry().knobRect(m_dCurValue, m_knobYOffset, sizeOf(knob));
    drawImageInRect(painter, knob, m_rcKnob);
}

void BaseSliderView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    draw(painter);
}

SliderGeometry BaseSliderView::geometry() const
{
    return SliderGeometry(m_rcSlider, m_sliderXOffset, m_dMinValue, m_dLength);
}

QPointF BaseSliderView::pointOf(const QMouseEvent* event) const
{
    return SliderGeometry::fromWidget(event->position(), height());
}

void BaseSliderView::drawImageInRect(QPainter& painter, const QImage& image, const QRectF& rect) const
{
    if (image.isNull() || rect.isEmpty())
        return;
    // Turns the bottom-up rectangle into Qt's top-down one, using the widget's height.
    const QRectF target = SliderGeometry::toWidget(rect, height());
    // Only the part inside the bounds is handed to the painter: a value far
    // beyond the range places the knob or the band at coordinates the
    // painter cannot take.
    const QRectF visible = target & QRectF(this->rect());
    if (visible.isEmpty())
        return;
    // These scales map the visible part back to the matching part of the image. Example: a
    // 20-pixel image stretched over a 40-wide target gives sx = 0.5. If only the target's right 20
    // show, the source starts at 10 and is 10 wide, so the clipped part shows the pixels it would
    // have shown unclipped.
    const double sx = image.width() / target.width();
    const double sy = image.height() / target.height();
    const QRectF source((visible.x() - target.x()) * sx, (visible.y() - target.y()) * sy, visible.width() * sx,
                        visible.height() * sy);
    painter.drawImage(visible, image, source);
}

void BaseSliderView::drawThreePartImage(QPainter& painter, const QRectF& rect, const QImage& left,
                                        const QImage& middle, const QImage& right) const
{
    // The ends are clipped to the rectangle when it is narrower than both.
    const QRectF clip = SliderGeometry::toWidget(rect, height()) & QRectF(this->rect());
    if (clip.isEmpty())
        return;
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    const double leftWidth = sizeOf(left).width();
    const double rightWidth = sizeOf(right).width();
    const double x = rect.x();
    const double y = rect.y();
    const double h = rect.height();
    drawImageInRect(painter, left, QRectF(x, y, leftWidth, h));
    // Example: a 30-wide rectangle with ends 10 and 8 wide gets a middle 12 wide at x + 10. At 15
    // wide the middle comes out negative and is skipped; the ends then overlap and the clip keeps
    // them inside.
    const double middleWidth = rect.width() - leftWidth - rightWidth;
    if (middleWidth > 0.0)
        drawImageInRect(painter, middle, QRectF(x + leftWidth, y, middleWidth, h));
    drawImageInRect(painter, right, QRectF(x + rect.width() - rightWidth, y, rightWidth, h));
    painter.restore();
}

QImage BaseSliderView::interfaceImage(const char* key)
{
    return GlobalRes::interfaceImage(QString::fromLatin1(key));
}

QSizeF BaseSliderView::sizeOf(const QImage& image)
{
    // A missing image counts as zero size, so a missing end image takes no width and a missing
    // left image gives a track of zero height.
    return image.isNull() ? QSizeF(0, 0) : image.deviceIndependentSize();
}
