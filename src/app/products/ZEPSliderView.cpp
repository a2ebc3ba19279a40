/*
 * Controls the slide show: keeps the list of slides and which one is displayed, and routes every
 * change through displaySlideAtIndex. The change may come from a timer tick, a dot click or a
 * horizontal swipe. displaySlideAtIndex highlights the dot, hands the slide to the content view
 * with a duration from _prepareTransitionToIndex, and tells the delegate. ZEPSliderRules picks the
 * target index and timings, the content view animates, and the dots control calls back into
 * _dotViewSelected. The pointer position and modifier keys come through replaceable functions,
 * read at each tick and transition.
 */
#include "ZEPSliderView.h"

#include "ZEPSliderContentView.h"
#include "ZEPSliderDotsControl.h"
#include "ZEPSliderRules.h"
#include "ZEPSliderViewDelegate.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcSlider, "velmo.slider", QtWarningMsg)

ZEPSliderView::ZEPSliderView(QWidget* parent)
    : QWidget(parent)
    , m_pointer([] { return QCursor::pos(); })
    , m_modifiers([] { return QGuiApplication::queryKeyboardModifiers(); })
{
    setObjectName(QStringLiteral("sliderView"));
    _prepareView();
    // The timer starts at once with the default interval of 4.8 seconds.
    setScheduledTransition(true);
}

void ZEPSliderView::_prepareView()
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The pointer's shape says that a click opens something.
    setCursor(Qt::PointingHandCursor);
    _contentView = new ZEPSliderContentView(this);
    _contentView->setGeometry(rect());
    _dotsControl = new ZEPSliderDotsControl(this);
    _dotsControl->setSliderView(this);
    // The dots are raised above the content view, which was created first and would otherwise
    // cover them.
    _dotsControl->raise();
}

void ZEPSliderView::addSlide(QWidget* slide)
{
    // A null or already listed slide is ignored.
    if (!slide || _slides.contains(slide))
        return;
    _slides.append(slide);
    // The slide on screen, for example one removed and added again while shown, is already in
    // place and stays visible.
    if (slide != _displayedSlide) {
        // Kept out of sight until it is shown.
        slide->setParent(_contentView);
        slide->hide();
    }
    // The first slide added is shown at once, without animation, since there is no old slide.
    if (_slides.size() == 1)
        displaySlideAtIndex(0);
    updateDots();
}

void ZEPSliderView::removeSlide(QWidget* slide)
{
    if (!_slides.removeOne(slide))
        return;
    // The index is looked up again because removal shifts later slides: with slide 3 shown,
    // removing slide 1 makes it 2. A removed displayed slide keeps its index unless that is now
    // past the end.
    const qsizetype at = _slides.indexOf(_displayedSlide.data());
    if (at >= 0)
        _indexOfDisplayedSlide = quint64(at);
    else if (_indexOfDisplayedSlide >= quint64(_slides.size()))
        _indexOfDisplayedSlide = 0;
    _dotsControl->setIndexOfHighlightedDot(_indexOfDisplayedSlide);
    updateDots();
    // The slide on screen stays until another replaces it.
    if (slide != _displayedSlide)
        slide->deleteLater();
}

void ZEPSliderView::dropIfRemoved(QWidget* slide)
{
    if (slide && !_slides.contains(slide))
        slide->deleteLater();
}

void ZEPSliderView::updateDots()
{
    _dotsControl->setDotsCount(quint64(_slides.size()));
    _dotsControl->raise();
}

void ZEPSliderView::displaySlideAtIndex(quint64 index)
{
    if (index >= quint64(_slides.size()))
        return;
    // The dot is highlighted even when the slide is already shown.
    _dotsControl->setIndexOfHighlightedDot(index);
    QWidget* slide = _slides.at(qsizetype(index));
    if (slide == _displayedSlide)
        return;
    QWidget* old = _displayedSlide;
    // A duration of 0 for the first slide makes the content view skip the animation.
    const int durationMs = old ? _prepareTransitionToIndex(index) : 0;
    _contentView->replaceSlide(slide, _transitionStyle, durationMs);
    _displayedSlide = slide;
    _indexOfDisplayedSlide = index;
    // An old slide that was removed while on screen is deleted now that it has been replaced and
    // hidden.
    dropIfRemoved(old);
    if (_delegate)
        _delegate->QORSliderViewShowIndex(this, qint64(index));
}

int ZEPSliderView::_prepareTransitionToIndex(quint64)
{
    // Without a modifier source, Shift counts as not held.
    const bool shift = m_modifiers && m_modifiers().testFlag(Qt::ShiftModifier);
    // The result is 1500 ms with Shift and 300 ms otherwise; _transitionAnimationDuration matters
    // only when it is zero.
    return ZEPSliderRules::transitionMs(shift, _transitionAnimationDuration);
}

void ZEPSliderView::setScheduledTransition(bool on)
{
    if (on)
        _prepareTransitionTimer();
    else
        dropTimer();
}

bool ZEPSliderView::scheduledTransition() const
{
    // _transitionTimer is a QPointer, so it also reads null once the timer is deleted.
    return _transitionTimer != nullptr;
}

void ZEPSliderView::setScheduledTransitionInterval(double seconds)
{
    _scheduledTransitionInterval = seconds;
    if (_transitionTimer)
        _prepareTransitionTimer();
}

void ZEPSliderView::dropTimer()
{
    // Later, not at once: this may run inside the timer's own tick.
    if (QTimer* timer = _transitionTimer) {
        timer->stop();
        timer->deleteLater();
        _transitionTimer = nullptr;
    }
}

void ZEPSliderView::_prepareTransitionTimer()
{
    dropTimer();
    _transitionTimer = new QTimer(this);
    // Qt's timers count whole milliseconds; a zero or negative interval would
    // turn the show into a busy loop.
    const double ms = std::isfinite(_scheduledTransitionInterval) ? _scheduledTransitionInterval * 1000.0 : 0.0;
    _transitionTimer->setInterval(int(std::clamp(ms, 1.0, double(std::numeric_limits<int>::max()))));
    connect(_transitionTimer, &QTimer::timeout, this, &ZEPSliderView::_handleTimerTick);
    _transitionTimer->start();
}

void ZEPSliderView::_handleTimerTick()
{
    // Without a pointer source the position is (-1, -1), outside the view, so ticks are never
    // paused.
    const QPoint position = m_pointer ? mapFromGlobal(m_pointer()) : QPoint(-1, -1);
    qCDebug(lcSlider) << "position :" << position;
    if (rect().contains(position))
        return; // paused while the pointer is over the show
    const std::optional<quint64> next = ZEPSliderRules::nextOnTick(
        _indexOfDisplayedSlide, quint64(_slides.size()), _repeatingScheduledTransition);
    if (next)
        displaySlideAtIndex(*next);
}

void ZEPSliderView::_dotViewSelected(qint64 tag)
{
    // A full interval follows a click.
    if (_transitionTimer)
        _prepareTransitionTimer();
    if (tag < 0 || tag >= _slides.size())
        return;
    const quint64 highlighted = _dotsControl->indexOfHighlightedDot();
    qCDebug(lcSlider, "dotView, %lld crrut View:%llu", static_cast<long long>(tag),
            static_cast<unsigned long long>(highlighted));
    // A dot right of the highlighted one pushes in from the right, and any other from the left.
    _transitionStyle = quint64(tag) > highlighted ? ZEPSliderRules::PushFromRight : ZEPSliderRules::PushFromLeft;
    displaySlideAtIndex(quint64(tag));
}

void ZEPSliderView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    switch (event->phase()) {
    case Qt::ScrollBegin:
        _scrollDeltaX = 0.0;
        _scrollDeltaY = 0.0;
        return;
    case Qt::ScrollUpdate: {
        // Touchpads report pixels; a device without them, eighths of a degree.
        const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                            : QPointF(event->angleDelta()) / 8.0;
        // Both axes add up over the whole gesture, though only the horizontal sum decides the
        // swipe.
        _scrollDeltaX += delta.x();
        _scrollDeltaY += delta.y();
        return;
    }
    case Qt::ScrollEnd:
        break;
    default: // a wheel without phases, or momentum after the fingers left
        event->ignore();
        return;
    }
    const std::optional<ZEPSliderRules::SwipeResult> result =
        ZEPSliderRules::swipe(_scrollDeltaX, _indexOfDisplayedSlide, quint64(_slides.size()));
    if (!result)
        return;
    _transitionStyle = result->style;
    displaySlideAtIndex(result->index);
    // The timer is restarted only when the swipe changed the slide, so a full interval follows.
    if (_transitionTimer)
        _prepareTransitionTimer();
}

void ZEPSliderView::mousePressEvent(QMouseEvent* event)
{
    // Taken, so that the release comes here too.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void ZEPSliderView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the view cancels the click, so dragging off does not open anything.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The delegate gets the displayed index, whatever the position of the click.
    if (_delegate && !_slides.isEmpty())
        _delegate->QORSliderViewDidClickIndex(this, qint64(_indexOfDisplayedSlide));
}

void ZEPSliderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The view is marked as painting opaquely, so it fills every pixel itself.
    painter.fillRect(rect(), Qt::black);
}

void ZEPSliderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The content view follows the new size, and the dots row is centred again.
    _contentView->setGeometry(rect());
    _dotsControl->placeInSliderView();
}
