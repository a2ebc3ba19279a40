#include "BaseSliderView.h"
#include "GlobalRes.h"
#include "PaintProbe.h"
#include "ProgressSliderView.h"
#include "SettingsSandbox.h"
#include "SliderViewDelegate.h"
#include "SplitSliderView.h"
#include "TrimSliderView.h"

#include <QTest>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using paintprobe::paintOf;

namespace {

// Every notification as a line of text, with the slider's value (and the
// split slider's band) as the receiver reads them.
class RecordingDelegate : public SliderViewDelegate {
public:
    std::vector<std::string> log;

    void sliderViewBeginDragAt(BaseSliderView* slider, double value) override { knob("begin", slider, value); }
    void sliderViewDidChangeValue(BaseSliderView* slider, double value) override { knob("change", slider, value); }
    void sliderViewEndDragAt(BaseSliderView* slider, double value) override { knob("end", slider, value); }
    void splitSliderViewBeginDragClip(SplitSliderView* slider, bool bLeftClip) override
    {
        clip("beginClip", slider, bLeftClip);
    }
    void splitSliderViewDragClipTo(SplitSliderView* slider, bool bLeftClip) override
    {
        clip("clipTo", slider, bLeftClip);
    }
    void splitSliderViewEndDragClip(SplitSliderView* slider, bool bLeftClip) override
    {
        clip("endClip", slider, bLeftClip);
    }

private:
    static std::string number(double v) { return QString::number(v).toStdString(); }
    void knob(const char* what, BaseSliderView* slider, double value)
    {
        std::string line = std::string(what) + " " + number(value);
        if (slider->dCurValue() != value)
            line += " but the slider holds " + number(slider->dCurValue());
        log.push_back(line);
    }
    void clip(const char* what, SplitSliderView* slider, bool left)
    {
        const SliderSelectionItem* band = slider->selectionItem();
        log.push_back(std::string(what) + (left ? " L " : " R ") + number(band->dStart()) + "+"
                      + number(band->dLength()) + " at " + number(slider->dCurValue()));
    }
};

using Log = std::vector<std::string>;

// Sliders 220 by 40 with the default insets, in a shown window, drawn once:
// the track covers columns 10..209 and, counted from the bottom, rows
// 10..17; the range is 0..1000, 5 values to a column.
class SliderViews : public ::testing::Test {
protected:
    static constexpr int kHeight = 40;
    static constexpr int kTrackRow = 13;

    void SetUp() override
    {
        GlobalRes::prepareGlobalRes();
        ASSERT_FALSE(GlobalRes::interfaceImage("SliderView_KnobImg").isNull());
        window.resize(260, 60);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    template <class Slider>
    Slider* make(int width = 220)
    {
        auto* slider = new Slider(&window);
        slider->resize(width, kHeight);
        slider->setDelegate(&recorder);
        slider->show();
        slider->repaint();
        return slider;
    }

    // Pixel (x, row counted from the bottom) as a widget position.
    static QPoint at(int x, int row) { return QPoint(x, kHeight - 1 - row); }

    static void press(QWidget* w, QPoint p) { QTest::mousePress(w, Qt::LeftButton, {}, p); }
    static void move(QWidget* w, QPoint p) { QTest::mouseMove(w, p); }
    static void release(QWidget* w, QPoint p) { QTest::mouseRelease(w, Qt::LeftButton, {}, p); }

    testsupport::SettingsSandbox sandbox;
    RecordingDelegate recorder;
    QWidget window;
};

// The bounding box of the pixels where two paints differ.
QRect differences(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST_F(SliderViews, ProgressSliderDragReportsBeginChangeEndAndTheBandFollowsTheKnob)
{
    ProgressSliderView* slider = make<ProgressSliderView>();
    ASSERT_EQ(slider->rcSlider(), QRectF(10, 10, 200, 8));
    const auto bandFollows = [&](const char* step) {
        EXPECT_EQ(slider->selectionStart(), 0.0) << step;
        EXPECT_EQ(slider->selectionLength(), slider->dCurValue()) << step;
    };

    press(slider, at(60, kTrackRow));
    bandFollows("press");
    move(slider, at(110, kTrackRow));
    bandFollows("move");
    move(slider, at(300, 35)); // beyond the end, far above the track
    bandFollows("move beyond the end");
    move(slider, at(-20, kTrackRow));
    bandFollows("move before the start");
    release(slider, at(160, 0));
    EXPECT_EQ(recorder.log, (Log{"begin 250", "change 500", "change 1000", "change 0", "end 750"}));

    // A press away from the track starts nothing: later moves and the
    // release leave the value alone.
    recorder.log.clear();
    press(slider, at(60, 30));
    move(slider, at(110, kTrackRow));
    release(slider, at(110, kTrackRow));
    EXPECT_EQ(recorder.log, Log{});
    EXPECT_EQ(slider->dCurValue(), 750.0);
}

TEST_F(SliderViews, PressesUpToFivePixelsAroundTheTrackStartADrag)
{
    struct Case {
        const char* where;
        int x, row;
        Log expected;
    };
    const Case cases[] = {
        {"5 left", 5, kTrackRow, {"begin 0", "end 0"}},
        {"6 left", 4, kTrackRow, {}},
        {"5 right", 214, kTrackRow, {"begin 1000", "end 1000"}},
        {"6 right", 215, kTrackRow, {}},
        {"5 below", 100, 5, {"begin 450", "end 450"}},
        {"6 below", 100, 4, {}},
        {"5 above", 100, 22, {"begin 450", "end 450"}},
        {"6 above", 100, 23, {}},
    };
    ProgressSliderView* slider = make<ProgressSliderView>();
    for (const Case& c : cases) {
        slider->setDCurValue(123);
        recorder.log.clear();
        press(slider, at(c.x, c.row));
        release(slider, at(c.x, c.row));
        EXPECT_EQ(recorder.log, c.expected) << c.where;
        if (c.expected.empty()) {
            EXPECT_EQ(slider->dCurValue(), 123.0) << c.where;
        }
    }
}

// Handles stand on the track, 9 by 16, rows 18..33 counted from the bottom;
// with the band 100+400 the left one covers columns 21..29, the right one
// 110..118. The lowest 5 rows of a handle lie in the grown track too.
TEST_F(SliderViews, SplitSliderHandleDragsMoveTheBandAndNeverTheKnob)
{
    struct Case {
        const char* name;
        QPoint pressAt;
        std::vector<int> movesTo;
        int releaseAt;
        Log expected;
    };
    const Case cases[] = {
        {"left handle", at(25, 28), {45, 300}, 300,
         {"beginClip L 100+400 at 700", "clipTo L 200+300 at 700", "clipTo L 495+5 at 700",
          "endClip L 495+5 at 700"}},
        {"right handle", at(112, 28), {62, 5}, 5,
         {"beginClip R 100+400 at 700", "clipTo R 100+150 at 700", "clipTo R 100+5 at 700",
          "endClip R 100+5 at 700"}},
        {"top row of the left handle", at(29, 33), {45}, 45,
         {"beginClip L 100+400 at 700", "clipTo L 180+320 at 700", "endClip L 180+320 at 700"}},
        {"above the left handle", at(25, 34), {45}, 45, {}},
        {"5th row of the left handle", at(25, 22), {45}, 45,
         {"begin 75", "beginClip L 100+400 at 75", "clipTo L 200+300 at 75", "end 175",
          "endClip L 200+300 at 175"}},
        {"6th row of the left handle", at(25, 23), {45}, 45,
         {"beginClip L 100+400 at 700", "clipTo L 200+300 at 700", "endClip L 200+300 at 700"}},
        {"lowest row of the right handle", at(112, 18), {62}, 62,
         {"begin 510", "beginClip R 100+400 at 510", "clipTo R 100+150 at 510", "end 260",
          "endClip R 100+150 at 260"}},
        {"track, away from the handles", at(160, kTrackRow), {60}, 110,
         {"begin 750", "change 250", "end 500"}},
    };
    SplitSliderView* slider = make<SplitSliderView>();
    for (const Case& c : cases) {
        slider->setSelection(100, 400);
        slider->setDCurValue(700);
        slider->repaint();
        ASSERT_EQ(slider->rcClipLeft(), QRectF(21, 18, 9, 16));
        ASSERT_EQ(slider->rcClipRight(), QRectF(110, 18, 9, 16));
        recorder.log.clear();
        press(slider, c.pressAt);
        for (int x : c.movesTo)
            move(slider, QPoint(x, c.pressAt.y()));
        release(slider, QPoint(c.releaseAt, c.pressAt.y()));
        EXPECT_EQ(recorder.log, c.expected) << c.name;
    }
}

TEST_F(SliderViews, DisabledSliderIgnoresKnobDragsButItsHandlesStillMove)
{
    SplitSliderView* split = make<SplitSliderView>();
    ProgressSliderView* progress = make<ProgressSliderView>();
    split->setSelection(100, 400);
    split->setDCurValue(700);
    progress->setDCurValue(300);
    const QImage splitEnabled = paintOf(*split);
    const QImage progressEnabled = paintOf(*progress);

    split->setEnabled(false);
    progress->setEnabled(false);
    EXPECT_FALSE(split->isEnabled());
    EXPECT_TRUE(split->QWidget::isEnabled()); // Qt still delivers the mouse
    EXPECT_EQ(paintOf(*split), splitEnabled);
    EXPECT_EQ(paintOf(*progress), progressEnabled);

    for (BaseSliderView* slider : {static_cast<BaseSliderView*>(split), static_cast<BaseSliderView*>(progress)}) {
        const double before = slider->dCurValue();
        recorder.log.clear();
        press(slider, at(160, kTrackRow));
        move(slider, at(60, kTrackRow));
        release(slider, at(60, kTrackRow));
        EXPECT_EQ(recorder.log, Log{});
        EXPECT_EQ(slider->dCurValue(), before);
    }
    EXPECT_EQ(progress->selectionLength(), 300.0);

    // The lowest row of the left handle: no knob drag, only the handle's.
    recorder.log.clear();
    press(split, at(25, 18));
    move(split, at(45, 18));
    release(split, at(45, 18));
    EXPECT_EQ(recorder.log,
              (Log{"beginClip L 100+400 at 700", "clipTo L 200+300 at 700", "endClip L 200+300 at 700"}));

    split->setEnabled(true);
    press(split, at(160, kTrackRow));
    EXPECT_EQ(recorder.log.back(), "begin 750");
}

// Setting the value is quiet and not held to the range; a seek tells the
// delegate.
TEST_F(SliderViews, SeekTellsTheDelegateAndSettingTheValueDoesNot)
{
    ProgressSliderView* slider = make<ProgressSliderView>();
    slider->setDCurValue(5000);
    EXPECT_EQ(slider->dCurValue(), 5000.0);
    EXPECT_EQ(slider->selectionLength(), 5000.0);
    EXPECT_EQ(recorder.log, Log{});
    slider->seekToValue(-3);
    EXPECT_EQ(recorder.log, Log{"change -3"});
    EXPECT_EQ(slider->dCurValue(), -3.0);
}

// Narrower than its insets the track has width 0; a slider never drawn has
// no track at all. Both give the first value.
TEST_F(SliderViews, SliderWithoutATrackWidthGivesTheFirstValue)
{
    ProgressSliderView* narrow = make<ProgressSliderView>(15);
    narrow->setDMinValue(100);
    narrow->setDLength(50);
    ASSERT_EQ(narrow->rcSlider(), QRectF(10, 10, 0, 8));
    press(narrow, at(12, kTrackRow));
    move(narrow, at(14, kTrackRow));
    release(narrow, at(8, kTrackRow));
    EXPECT_EQ(recorder.log, (Log{"begin 100", "change 100", "end 100"}));
    EXPECT_EQ(narrow->curXValueWithProgress(120), 10.0);

    ProgressSliderView undrawn;
    undrawn.setDMinValue(30);
    EXPECT_EQ(undrawn.curProgressWithXValue(60), 30.0);
    EXPECT_EQ(undrawn.curXValueWithProgress(500), 10.0);
}

// The knob's opaque pixels (columns and rows 1..14 of its 16 by 16 image)
// show where it was drawn: the knob's top in widget rows is 40 - 7 - 16 = 17.
TEST_F(SliderViews, KnobIsDrawnCentredOnItsValue)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double minValue, length, value;
        int knobLeft;
    };
    const Case cases[] = {
        {0, 1000, 250, 52},
        {0, 1000, 0, 2},
        {100, 50, 125, 102},
        {0, 1000, 1000, 202},
        {0, 0, 250, 2}, // no length: at the track's start
        {0, 1000, kNaN, 2},
    };
    BaseSliderView* slider = make<BaseSliderView>();
    for (const Case& c : cases) {
        slider->setDMinValue(c.minValue);
        slider->setDLength(c.length);
        slider->setDCurValue(c.value);
        slider->setKnobYOffset(7);
        const QImage withKnob = paintOf(*slider);
        slider->setKnobYOffset(1000); // out of sight
        const QImage withoutKnob = paintOf(*slider);
        EXPECT_EQ(differences(withKnob, withoutKnob), QRect(c.knobLeft + 1, 18, 14, 14))
            << "value " << c.value << " of " << c.minValue << "+" << c.length;
        EXPECT_EQ(slider->rcKnob().x(), c.knobLeft + 0.0);
    }
}

// The band is drawn over the track where it lies; nothing for a length of 0
// or less. Read along the track's middle row with the knob out of sight.
TEST_F(SliderViews, BandIsDrawnOnlyForAPositiveLength)
{
    struct Case {
        const char* name;
        bool progress;
        double start, length; // for the progress slider: the value
        int firstColumn, lastColumn; // -1: no band
    };
    const Case cases[] = {
        {"band", false, 100, 400, 30, 109},
        {"band from before the range", false, -100, 200, 0, 29}, // not held to the track
        {"band of length 0", false, 100, 0, -1, -1},
        {"band of length -1", false, 100, -1, -1, -1},
        {"played part", true, 0, 500, 10, 109},
        {"nothing played", true, 0, 0, -1, -1},
    };
    BaseSliderView* bare = make<BaseSliderView>();
    bare->setKnobYOffset(1000);
    const QImage track = paintOf(*bare);
    const int row = kHeight - 1 - kTrackRow;
    for (const Case& c : cases) {
        BaseSliderView* slider = c.progress ? make<ProgressSliderView>() : make<BaseSliderView>();
        slider->setKnobYOffset(1000);
        if (c.progress)
            slider->setDCurValue(c.length);
        else
            slider->setSelection(c.start, c.length);
        const QImage painted = paintOf(*slider);
        int first = -1, last = -1;
        for (int x = 0; x < painted.width(); ++x) {
            if (painted.pixel(x, row) != track.pixel(x, row)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        EXPECT_EQ(first, c.firstColumn) << c.name;
        EXPECT_EQ(last, c.lastColumn) << c.name;
        delete slider;
    }
}

// The trim slider paints track, band and knob twice: its partly transparent
// edges come out as a progress slider's painted over itself.
TEST_F(SliderViews, TrimSliderPaintsEverythingTwice)
{
    TrimSliderView* trim = make<TrimSliderView>();
    ProgressSliderView* progress = make<ProgressSliderView>();
    for (BaseSliderView* slider : {static_cast<BaseSliderView*>(trim), static_cast<BaseSliderView*>(progress)})
        slider->setDCurValue(400);
    QImage twice = paintOf(*progress);
    progress->render(&twice, QPoint(), QRegion(), QWidget::DrawChildren);
    const QImage once = paintOf(*progress);
    EXPECT_EQ(paintOf(*trim), twice);
    EXPECT_NE(twice, once);
}
