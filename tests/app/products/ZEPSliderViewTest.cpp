// The slide show driven as a user would: slides added and removed, timer
// ticks with the pointer over the show or away from it, swipes as wheel
// events with their phases, dot clicks, and Shift held during a transition.
#include "ZEPSliderContentView.h"
#include "ZEPSliderDotsControl.h"
#include "ZEPSliderRules.h"
#include "ZEPSliderView.h"
#include "ZEPSliderViewDelegate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Records the indexes passed to the show and click callbacks, in the order they arrive.
struct RecordingDelegate : ZEPSliderViewDelegate {
    void QORSliderViewShowIndex(ZEPSliderView*, qint64 index) override { shown << index; }
    void QORSliderViewDidClickIndex(ZEPSliderView*, qint64 index) override { clicked << index; }
    QList<qint64> shown, clicked;
};

// One step of a swipe: a phase and the deltas it carries.
struct Scroll {
    Qt::ScrollPhase phase;
    QPoint pixels;
    // Defaults to no angle delta, so most steps carry only pixel deltas.
    QPoint angle = {};
};

class SliderViewTest : public ::testing::Test {
protected:
    // Also called again by the table tests: a fresh show for every case.
    void SetUp() override
    {
        // Resets the delegate, pointer and modifiers and replaces the view; the old view is
        // destroyed when the unique_ptr takes the new one.
        delegate = {};
        pointer = {-20, -20};
        modifiers = Qt::NoModifier;
        view = std::make_unique<ZEPSliderView>();
        view->resize(300, 200);
        view->setDelegate(&delegate);
        // The view asks for the pointer in global coordinates. The default of (-20, -20) lies
        // outside the 300 by 200 view, so timer ticks are not paused.
        view->setPointerSource([this] { return view->mapToGlobal(pointer); });
        // Lets a test fake Shift or Control without real key presses.
        view->setModifierSource([this] { return modifiers; });
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // QPointers become null when a slide is deleted, so tests can tell whether the view destroyed
    // it.
    QList<QPointer<QWidget>> addSlides(int count)
    {
        QList<QPointer<QWidget>> added;
        for (int i = 0; i < count; ++i) {
            auto* slide = new QWidget;
            slide->setObjectName(QStringLiteral("slide%1").arg(i));
            view->addSlide(slide);
            added << slide;
        }
        return added;
    }
    // Shows a slide and lets its transition end.
    void showSlide(quint64 index)
    {
        view->displaySlideAtIndex(index);
        view->contentView()->finishTransition();
        // Clearing the record means later checks see only what happened after the slide was
        // settled.
        delegate.shown.clear();
    }
    void scroll(const QList<Scroll>& steps)
    {
        for (const Scroll& step : steps) {
            // Every step is sent at (50, 50) inside the view, with no buttons, no modifiers and no
            // inverted scrolling.
            const QPointF at(50, 50);
            QWheelEvent event(at, view->mapToGlobal(at), step.pixels, step.angle, Qt::NoButton, Qt::NoModifier,
                              step.phase, false);
            // sendEvent delivers at once, so the view's state can be checked right after scroll
            // returns.
            QApplication::sendEvent(view.get(), &event);
        }
    }
    // Runs pending deleteLater calls, so removed slides are gone before the QPointer checks.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    RecordingDelegate delegate;
    std::unique_ptr<ZEPSliderView> view;
    QPoint pointer{-20, -20}; // away from the show
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

} // namespace

TEST_F(SliderViewTest, FirstSlideShowsAtOnceAndMoreOnlyAddDots)
{
    // The timer runs with a 4.8 second interval even before any slide is added.
    EXPECT_TRUE(view->scheduledTransition());
    EXPECT_EQ(view->transitionTimer()->interval(), 4800);
    const auto slides = addSlides(1);
    // The first slide is shown at once, without an animation, and announced as index 0.
    EXPECT_EQ(view->displayedSlide(), slides[0]);
    EXPECT_TRUE(slides[0]->isVisible());
    EXPECT_FALSE(view->contentView()->isAnimating());
    EXPECT_EQ(delegate.shown, QList<qint64>{0});

    // Later slides only add dots; the displayed slide and the record stay as they were.
    addSlides(2);
    EXPECT_EQ(view->displayedSlide(), slides[0]);
    EXPECT_EQ(delegate.shown, QList<qint64>{0});
    EXPECT_EQ(view->dotsControl()->dotButtons().size(), 3);
    EXPECT_EQ(view->dotsControl()->indexOfHighlightedDot(), 0u);

    // The interval is given in seconds: 8.0 gives 8000 ms, and the running timer keeps going with
    // the new interval.
    view->setScheduledTransitionInterval(8.0);
    EXPECT_EQ(view->transitionTimer()->interval(), 8000);
    EXPECT_TRUE(view->transitionTimer()->isActive());
    // Turning timed transitions off removes the timer itself, so transitionTimer() is null.
    view->setScheduledTransition(false);
    EXPECT_FALSE(view->scheduledTransition());
    EXPECT_EQ(view->transitionTimer(), nullptr);
}

TEST_F(SliderViewTest, TimerTicks)
{
    struct Case {
        const char* what;
        int slides;
        quint64 start;
        bool repeating;
        bool pointerInside;
        quint64 after;
        bool announced;
    };
    // The pointer over the show pauses it. Repeating wraps from the last slide to the first, and
    // non-repeating stays on the last. With one slide or none, a tick moves nothing and announces
    // nothing.
    const Case cases[] = {
        {"next", 3, 0, true, false, 1, true},
        {"paused under the pointer", 3, 0, true, true, 0, false},
        {"after the last, the first", 3, 2, true, false, 0, true},
        {"no repeat: stays on the last", 3, 2, false, false, 2, false},
        {"no repeat: next", 3, 1, false, false, 2, true},
        {"one slide", 1, 0, true, false, 0, false},
        {"no slides", 0, 0, true, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called per case for a fresh view, delegate and pointer.
        SetUp();
        addSlides(c.slides);
        if (c.slides > 0)
            showSlide(c.start);
        delegate.shown.clear();
        view->setRepeatingScheduledTransition(c.repeating);
        // (150, 100) is the middle of the 300 by 200 view.
        pointer = c.pointerInside ? QPoint(150, 100) : QPoint(-20, -20);
        // Calls the tick handler directly instead of waiting 4.8 seconds.
        view->_handleTimerTick();
        EXPECT_EQ(view->indexOfDisplayedSlide(), c.after);
        EXPECT_EQ(delegate.shown, c.announced ? QList<qint64>{qint64(c.after)} : QList<qint64>{});
        EXPECT_TRUE(view->scheduledTransition()); // the timer goes on ticking
    }
}

TEST_F(SliderViewTest, SwipesByPhase)
{
    struct Case {
        const char* what;
        int slides;
        quint64 start;
        QList<Scroll> steps;
        quint64 after;
        int style; // the show starts with style 1
    };
    // A swipe moves only when its summed horizontal delta is more than 50 either way. A positive
    // sum goes back with PushFromLeft, a negative one forward with PushFromRight, and both wrap at
    // the ends: 30 + 25 = 55 from slide 0 lands on slide 2. Sums persist past an end until the
    // next begin, so 30 then 30 from slide 1 reaches 0. Vertical deltas and steps without a phase
    // do not move the show.
    const Case cases[] = {
        {"right, from the first: the last",
         3, 0, {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {30, 0}}, {Qt::ScrollUpdate, {25, 3}}, {Qt::ScrollEnd, {}}},
         2, ZEPSliderRules::PushFromLeft},
        {"right: the previous", 3, 2, {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {51, 0}}, {Qt::ScrollEnd, {}}},
         1, ZEPSliderRules::PushFromLeft},
        {"exactly 50: nothing", 3, 0, {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {50, 0}}, {Qt::ScrollEnd, {}}},
         0, 1},
        {"exactly -50: nothing", 3, 0, {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {-50, 0}}, {Qt::ScrollEnd, {}}},
         0, 1},
        {"left: the next", 3, 0, {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {-51, 0}}, {Qt::ScrollEnd, {}}},
         1, ZEPSliderRules::PushFromRight},
        {"left, from the last: the first",
         3, 2, {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {-30, 0}}, {Qt::ScrollUpdate, {-30, 0}}, {Qt::ScrollEnd, {}}},
         0, ZEPSliderRules::PushFromRight},
        {"sums stay until the next begin",
         3, 1, {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {30, 0}}, {Qt::ScrollEnd, {}},
                {Qt::ScrollUpdate, {30, 0}}, {Qt::ScrollEnd, {}}},
         0, ZEPSliderRules::PushFromLeft},
        {"a begin forgets earlier deltas",
         3, 1, {{Qt::ScrollUpdate, {40, 0}}, {Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {20, 0}}, {Qt::ScrollEnd, {}}},
         1, 1},
        {"vertical only: nothing", 3, 1, {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {0, 300}}, {Qt::ScrollEnd, {}}},
         1, 1},
        {"a wheel in degrees", 3, 1, {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {}, {480, 0}}, {Qt::ScrollEnd, {}}},
         0, ZEPSliderRules::PushFromLeft},
        {"no phases: not a swipe", 3, 1, {{Qt::NoScrollPhase, {200, 0}}, {Qt::ScrollEnd, {}}}, 1, 1},
        {"no slides", 0, 0, {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {200, 0}}, {Qt::ScrollEnd, {}}}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        addSlides(c.slides);
        if (c.slides > 0)
            showSlide(c.start);
        view->setTransitionStyle(1);
        view->transitionTimer()->stop();
        scroll(c.steps);
        EXPECT_EQ(view->indexOfDisplayedSlide(), c.after);
        EXPECT_EQ(view->transitionStyle(), c.style);
        // A case counts as changed only when there are slides and the index moved.
        const bool changed = c.slides > 0 && c.after != c.start;
        EXPECT_EQ(delegate.shown, changed ? QList<qint64>{qint64(c.after)} : QList<qint64>{});
        // A swipe that changed the slide gives a full interval before the next tick.
        EXPECT_EQ(view->transitionTimer()->isActive(), changed);
    }
}

TEST_F(SliderViewTest, DotsSitCentredNearTheBottom)
{
    const struct {
        int width, height, count;
    } cases[] = {{300, 200, 1}, {300, 200, 3}, {601, 375, 5}, {200, 120, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", " << c.count << " dots");
        SetUp();
        view->resize(c.width, c.height);
        addSlides(c.count);
        const ZEPSliderDotsControl* dots = view->dotsControl();
        const QList<QAbstractButton*> buttons = dots->dotButtons();
        ASSERT_EQ(buttons.size(), c.count);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(buttons[i]->geometry(), QRect(22 * i, 0, 15, 15)) << i;
        // A single dot is hidden.
        EXPECT_EQ(dots->isVisible(), c.count > 1); // one dot offers no choice
        const QRect row = dots->geometry();
        // The row's bottom edge sits 8 pixels above the view's bottom.
        EXPECT_EQ(row.bottom() + 1, c.height - 8);
        // The dots' middle (not the control's) lies at the view's middle.
        const double first = row.x() + 0.0, last = row.x() + 22.0 * (c.count - 1) + 15.0;
        EXPECT_NEAR((first + last) / 2.0, c.width / 2.0, 1.0);
    }
}

TEST_F(SliderViewTest, DotClicks)
{
    struct Case {
        const char* what;
        qint64 tag;
        quint64 after;
        int style;
        bool announced;
    };
    // A later dot pushes from the right and an earlier one from the left. The dot already shown
    // changes only the style and announces nothing, and an index outside the dots leaves style 1
    // and the slide unchanged.
    const Case cases[] = {
        {"a later dot: pushed from the right", 2, 2, ZEPSliderRules::PushFromRight, true},
        {"an earlier dot: pushed from the left", 0, 0, ZEPSliderRules::PushFromLeft, true},
        {"the dot shown: only the style changes", 1, 1, ZEPSliderRules::PushFromLeft, false},
        {"no such dot", 3, 1, 1, false},
        {"a negative tag", -1, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        addSlides(3);
        showSlide(1);
        view->setTransitionStyle(1);
        view->transitionTimer()->stop();
        const QList<QAbstractButton*> dots = view->dotsControl()->dotButtons();
        // Existing dots are clicked for real; other tags go straight to the selection handler,
        // since no button carries them.
        if (c.tag >= 0 && c.tag < dots.size())
            QTest::mouseClick(dots[c.tag], Qt::LeftButton);
        else
            view->_dotViewSelected(c.tag);
        EXPECT_EQ(view->indexOfDisplayedSlide(), c.after);
        EXPECT_EQ(view->dotsControl()->indexOfHighlightedDot(), c.after);
        EXPECT_EQ(view->transitionStyle(), c.style);
        EXPECT_EQ(delegate.shown, c.announced ? QList<qint64>{qint64(c.after)} : QList<qint64>{});
        // The timer is restarted even when the tag is ignored.
        EXPECT_TRUE(view->transitionTimer()->isActive()); // restarted by every click
    }
}

TEST_F(SliderViewTest, TransitionLastsLongerWithShift)
{
    const struct {
        Qt::KeyboardModifiers keys;
        double animationDuration;
        int ms;
    } cases[] = {
        {Qt::NoModifier, 0.6, 300},
        {Qt::ShiftModifier, 0.6, 1500},
        {Qt::ShiftModifier | Qt::ControlModifier, 0.6, 1500},
        {Qt::ControlModifier, 0.6, 300},
        {Qt::ShiftModifier, 0.0, 300},
        {Qt::NoModifier, 0.0, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "keys " << int(c.keys) << ", duration " << c.animationDuration);
        SetUp();
        const auto slides = addSlides(2);
        view->setTransitionAnimationDuration(c.animationDuration);
        modifiers = c.keys;
        view->displaySlideAtIndex(1);
        EXPECT_TRUE(view->contentView()->isAnimating());
        EXPECT_EQ(view->contentView()->animation()->duration(), c.ms);
        // The new slide waits hidden for the transition's end.
        EXPECT_FALSE(slides[1]->isVisible());
        view->contentView()->finishTransition();
        EXPECT_TRUE(slides[1]->isVisible());
        EXPECT_FALSE(slides[0]->isVisible());
    }
}

TEST_F(SliderViewTest, ClickTellsTheSlideShown)
{
    addSlides(3);
    showSlide(2);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(100, 60));
    // Only the left click is reported, with the index of the slide on screen.
    QTest::mouseClick(view.get(), Qt::RightButton, {}, QPoint(100, 60));
    EXPECT_EQ(delegate.clicked, QList<qint64>{2});
}

TEST_F(SliderViewTest, RemovingEverySlideThenAddingNewOnes)
{
    const auto old = addSlides(3);
    showSlide(1);
    // Iterates over a copy because removeSlide changes slides() as it goes.
    const QList<QWidget*> copy = view->slides();
    for (QWidget* slide : copy)
        view->removeSlide(slide);
    flushDeletes();
    EXPECT_TRUE(view->slides().isEmpty());
    EXPECT_TRUE(view->dotsControl()->dotButtons().isEmpty());
    // With no slides left, the index falls back to 0.
    EXPECT_EQ(view->indexOfDisplayedSlide(), 0u);
    // The slide on screen stays, alive and shown; the others are gone.
    ASSERT_TRUE(old[1]);
    EXPECT_EQ(view->displayedSlide(), old[1]);
    EXPECT_TRUE(old[1]->isVisible());
    EXPECT_FALSE(old[0]);
    EXPECT_FALSE(old[2]);

    // Nothing to move to: ticks, swipes, dots and clicks do nothing.
    view->_handleTimerTick();
    scroll({{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {-200, 0}}, {Qt::ScrollEnd, {}}});
    view->_dotViewSelected(0);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(100, 60));
    EXPECT_TRUE(delegate.shown.isEmpty());
    EXPECT_TRUE(delegate.clicked.isEmpty());
    EXPECT_EQ(view->displayedSlide(), old[1]);

    // The first new slide replaces it.
    const auto fresh = addSlides(2);
    EXPECT_EQ(view->displayedSlide(), fresh[0]);
    EXPECT_EQ(delegate.shown, QList<qint64>{0});
    view->contentView()->finishTransition();
    flushDeletes();
    EXPECT_FALSE(old[1]);
    EXPECT_TRUE(fresh[0]->isVisible());
    EXPECT_EQ(view->dotsControl()->dotButtons().size(), 2);
}
