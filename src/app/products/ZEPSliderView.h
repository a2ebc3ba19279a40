#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class ZEPSliderContentView;
class ZEPSliderDotsControl;
class ZEPSliderViewDelegate;

// A slide show: one of a list of widgets (slides) at a time, the next one on a
// timer with an animated transition, paused while the pointer is over it, a
// row of dots and horizontal swipes to pick a slide, and a delegate that hears
// which slide is shown and which was clicked.
//
// The show owns its slides. A slide removed while on screen stays there (and
// alive) until another slide replaces it. With no slides a tick, a swipe or a
// dot does nothing.
class ZEPSliderView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDefaultInterval = 4.8;

    explicit ZEPSliderView(QWidget* parent = nullptr);

    void addSlide(QWidget* slide);
    void removeSlide(QWidget* slide);
    // Shows slide index (ignored when there is no such slide).
    void displaySlideAtIndex(quint64 index);

    // On: (re)starts the timer; off: stops it and forgets it.
    void setScheduledTransition(bool on);
    bool scheduledTransition() const;
    // Seconds between timed transitions; restarts a running timer.
    void setScheduledTransitionInterval(double seconds);
    double scheduledTransitionInterval() const { return _scheduledTransitionInterval; }

    ZEPSliderViewDelegate* delegate() const { return _delegate; }
    void setDelegate(ZEPSliderViewDelegate* delegate) { _delegate = delegate; }
    const QList<QWidget*>& slides() const { return _slides; }
    quint64 indexOfDisplayedSlide() const { return _indexOfDisplayedSlide; }
    void setIndexOfDisplayedSlide(quint64 index) { _indexOfDisplayedSlide = index; }
    QWidget* displayedSlide() const { return _displayedSlide; }
    int transitionStyle() const { return _transitionStyle; }
    void setTransitionStyle(int style) { _transitionStyle = style; }
    bool repeatingScheduledTransition() const { return _repeatingScheduledTransition; }
    void setRepeatingScheduledTransition(bool on) { _repeatingScheduledTransition = on; }
    double transitionAnimationDuration() const { return _transitionAnimationDuration; }
    void setTransitionAnimationDuration(double seconds) { _transitionAnimationDuration = seconds; }
    ZEPSliderDotsControl* dotsControl() const { return _dotsControl; }
    QTimer* transitionTimer() const { return _transitionTimer; }
    ZEPSliderContentView* contentView() const { return _contentView; }
    double scrollDeltaX() const { return _scrollDeltaX; }
    void setScrollDeltaX(double value) { _scrollDeltaX = value; }
    double scrollDeltaY() const { return _scrollDeltaY; }
    void setScrollDeltaY(double value) { _scrollDeltaY = value; }

    // Where the pointer is (global coordinates) and which keys are held; the
    // real ones unless a test hands in its own.
    void setPointerSource(std::function<QPoint()> source) { m_pointer = std::move(source); }
    void setModifierSource(std::function<Qt::KeyboardModifiers()> source) { m_modifiers = std::move(source); }

    // A timer tick: the next slide, unless the pointer is over the show.
    void _handleTimerTick();
    // A dot was clicked.
    void _dotViewSelected(qint64 tag);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void _prepareView();
    void _prepareTransitionTimer();
    int _prepareTransitionToIndex(quint64 index);
    void updateDots();
    void dropIfRemoved(QWidget* slide);
    void dropTimer();

    QList<QWidget*> _slides;
    int _transitionStyle = 0;
    double _scheduledTransitionInterval = kDefaultInterval;
    double _transitionAnimationDuration = 0.6;
    bool _repeatingScheduledTransition = true;
    ZEPSliderDotsControl* _dotsControl = nullptr;
    ZEPSliderViewDelegate* _delegate = nullptr;
    quint64 _indexOfDisplayedSlide = 0;
    QPointer<QWidget> _displayedSlide;
    QPointer<QTimer> _transitionTimer;
    ZEPSliderContentView* _contentView = nullptr;
    double _scrollDeltaX = 0.0;
    double _scrollDeltaY = 0.0;
    std::function<QPoint()> m_pointer;
    std::function<Qt::KeyboardModifiers()> m_modifiers;
};
