/*
 * Tests MyStyledView's layered painting with gtest: a fill colour, a gradient, a background image
 * and a style block drawn in that order. It covers active and inactive variants chosen by the
 * window's state, edge lines that inset the edge columns and inner shadows, gradient angles, and
 * the rasterize cache and when it is dropped. The StyledViewWindows fixture shows two windows and
 * activates the first, so each view paints with either the key-window or the other look.
 * CountingStyledView counts paint events so tests can wait for a repaint instead of only painting
 * by hand.
 */
#include "ImageAdditions.h"
#include "MyStyledView.h"
#include "PaintProbe.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTest>
#include <gtest/gtest.h>

using paintprobe::kUnder;
using paintprobe::paintOf;
using paintprobe::pixelsOtherThan;

namespace {

// A gradient whose start and end colours match, so the whole gradient layer is one colour and can
// be compared exactly against the expected variant.
QGradientStops solid(const QColor& color)
{
    return ImageAdditions::gradientWithStartingColorEndingColor(color, color);
}

// A small solid picture; the tests set both caps to kNotFound, so it covers the view as one
// colour.
QImage filled(const QColor& color)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Two shown windows, the first one active: views placed in them draw as in
// the key window and as in a window that is not.
class StyledViewWindows : public ::testing::Test {
protected:
    // Both windows must be exposed before activation, and the second must end up inactive;
    // otherwise the variant cases would not exercise both window states.
    void SetUp() override
    {
        for (QWidget* window : {&activeWindow, &otherWindow}) {
            window->resize(80, 60);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        activeWindow.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&activeWindow));
        ASSERT_FALSE(otherWindow.isActiveWindow());
    }

    // The view's Qt parent is the chosen window, so it takes that window's active or inactive
    // state; callers delete it themselves when a case is done.
    MyStyledView* viewIn(bool active, QSize size = QSize(60, 40))
    {
        auto* view = new MyStyledView(active ? &activeWindow : &otherWindow);
        view->resize(size);
        view->show();
        return view;
    }

    QWidget activeWindow;
    QWidget otherWindow;
};

class CountingStyledView : public MyStyledView {
public:
    using MyStyledView::MyStyledView;
    int paints = 0;

protected:
    // Counts every paint event the view receives, then paints as usual.
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        MyStyledView::paintEvent(event);
    }
};

} // namespace

// Each kind of layer takes its active variant in the key window, its inactive
// variant elsewhere, and the active one when no inactive variant is set.
TEST_F(StyledViewWindows, LayersTakeTheVariantOfTheWindowsState)
{
    const QColor activeColor(200, 0, 0);
    const QColor inactiveColor(0, 0, 200);
    struct Case {
        const char* layer;
        bool active;
        bool inactiveVariant;
        QColor expected;
    };
    // Without an inactive variant, an inactive window must fall back to the active colour, for
    // each of the three layer kinds; the colour layer also checks an active window with no
    // variant.
    const Case cases[] = {
        {"colour", true, true, activeColor},   {"colour", false, true, inactiveColor},
        {"colour", false, false, activeColor}, {"colour", true, false, activeColor},
        {"gradient", true, true, activeColor}, {"gradient", false, true, inactiveColor},
        {"gradient", false, false, activeColor},
        {"image", true, true, activeColor},    {"image", false, true, inactiveColor},
        {"image", false, false, activeColor},
    };
    for (const Case& c : cases) {
        MyStyledView* view = viewIn(c.active);
        const std::string layer = c.layer;
        if (layer == "colour") {
            view->setBackgroundColor(activeColor);
            if (c.inactiveVariant)
                view->setInactiveBackgroundColor(inactiveColor);
        } else if (layer == "gradient") {
            view->setGradient(solid(activeColor));
            if (c.inactiveVariant)
                view->setInactiveGradient(solid(inactiveColor));
        } else {
            // Caps set to kNotFound, as in the stacking test, where the image is stretched over
            // the bounds rather than split into caps.
            view->setLeftCapWidth(ImageAdditions::kNotFound);
            view->setTopCapHeight(ImageAdditions::kNotFound);
            view->setBackgroundImage(filled(activeColor));
            if (c.inactiveVariant)
                view->setInactiveBackgroundImage(filled(inactiveColor));
        }
        // Zero means every pixel took the expected variant colour.
        EXPECT_EQ(pixelsOtherThan(paintOf(*view), c.expected), 0)
            << c.layer << (c.active ? " active" : " inactive") << (c.inactiveVariant ? " with variant" : "");
        // Deleting the view takes it out of the shared window before the next case creates
        // another.
        delete view;
    }
}

TEST_F(StyledViewWindows, LayersStackFromColourToStyleBlock)
{
    MyStyledView* view = viewIn(true, QSize(20, 10));
    view->setBackgroundColor(QColor(255, 0, 0));
    view->setGradient(solid(QColor(0, 0, 255, 128)));
    // Left half transparent, right half green, stretched over the bounds.
    QImage halves(2, 1, QImage::Format_ARGB32);
    halves.setPixel(0, 0, qRgba(0, 0, 0, 0));
    halves.setPixel(1, 0, qRgb(0, 255, 0));
    view->setBackgroundImage(halves);
    view->setLeftCapWidth(ImageAdditions::kNotFound);
    view->setTopCapHeight(ImageAdditions::kNotFound);
    QRectF blockBounds;
    // The style block is given the full bounds and draws through activePainter, which is set only
    // while painting; afterwards it reads null again.
    view->setStyleBlock([&](const QRectF& bounds) {
        blockBounds = bounds;
        ASSERT_NE(view->activePainter(), nullptr);
        view->activePainter()->fillRect(QRectF(0, 0, 2, 2), Qt::black);
    });

    // At (5, 5) the image is transparent, so half-transparent blue over red gives about 255 × (1 −
    // 128/255) ≈ 127 red and 128 blue. At (15, 5) the opaque green half covers both. The block's 2
    // by 2 black square at the origin lies above everything.
    const QImage painted = paintOf(*view);
    const QColor blend = painted.pixelColor(5, 5); // gradient over the fill
    EXPECT_NEAR(blend.red(), 127, 2);
    EXPECT_NEAR(blend.blue(), 128, 2);
    EXPECT_EQ(painted.pixelColor(15, 5), QColor(0, 255, 0));
    EXPECT_EQ(painted.pixelColor(1, 1), QColor(Qt::black));
    EXPECT_EQ(blockBounds, QRectF(0, 0, 20, 10));
    EXPECT_EQ(view->activePainter(), nullptr);
}

TEST(MyStyledView, FreshViewHasNoLayers)
{
    MyStyledView view;
    view.resize(10, 10);
    EXPECT_FALSE(view.shouldRasterize());
    EXPECT_EQ(view.leftCapWidth(), 0.0);
    EXPECT_EQ(view.topCapHeight(), 0.0);
    EXPECT_FALSE(view.innerShadow().has_value());
    EXPECT_TRUE(view.cacheImage().isNull());
    // With no layers set, painting leaves every pixel the unpainted colour kUnder.
    EXPECT_EQ(pixelsOtherThan(paintOf(view), kUnder), 0);
}

TEST(MyStyledView, HiddenViewOrAncestorDrawsNothing)
{
    struct Case {
        const char* hidden;
        bool drawn;
    };
    // Hiding the view, its parent or its window must each stop drawing, even though paintOf paints
    // the view directly.
    for (const Case& c : {Case{"nothing", true}, Case{"view", false}, Case{"parent", false}, Case{"window", false}}) {
        QWidget window;
        window.resize(40, 40);
        auto* parent = new QWidget(&window);
        parent->resize(30, 30);
        auto* view = new MyStyledView(parent);
        view->resize(20, 20);
        view->setBackgroundColor(Qt::green);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const std::string hidden = c.hidden;
        if (hidden == "view")
            view->hide();
        else if (hidden == "parent")
            parent->hide();
        else if (hidden == "window")
            window.hide();
        const QImage painted = paintOf(*view);
        EXPECT_EQ(pixelsOtherThan(painted, c.drawn ? QColor(Qt::green) : kUnder), 0) << "hidden: " << c.hidden;
    }
}

// The edge lines push the edge columns and the inner area in from the top and
// the bottom. An inner shadow moved down by 3 marks the inner area's top rows,
// an inner glow moved up by 3 its bottom rows.
TEST(MyStyledView, EdgeLinesSetTheInsetsOfColumnsAndInnerArea)
{
    struct Case {
        bool topEdge, topHighlight, bottomHighlight, bottomEdge;
        int top, bottom;
    };
    // Each of the top edge and top highlight adds one row of inset at the top, and each of the
    // bottom highlight and bottom edge one at the bottom. Both lines together give an inset of 2;
    // no lines give 0.
    const Case cases[] = {
        {true, true, false, false, 2, 0},  {false, true, false, false, 1, 0}, {true, false, false, false, 1, 0},
        {false, false, true, true, 0, 2},  {false, false, false, true, 0, 1}, {false, false, true, false, 0, 1},
        {false, false, false, false, 0, 0}, {true, true, true, true, 2, 2},
    };
    const QColor white(Qt::white), blue(Qt::blue), green(Qt::green), magenta(Qt::magenta);
    for (const Case& c : cases) {
        MyStyledView view;
        view.resize(40, 30);
        view.setBackgroundColor(white);
        if (c.topEdge)
            view.setTopEdgeColor(Qt::red);
        if (c.topHighlight)
            view.setTopHighlightColor(Qt::yellow);
        if (c.bottomHighlight)
            view.setBottomHighlightColor(Qt::cyan);
        if (c.bottomEdge)
            view.setBottomEdgeColor(Qt::darkRed);
        view.setLeftEdgeGradient(solid(blue));
        view.setRightEdgeGradient(solid(blue));
        view.setInnerShadow(ShadowStyle::shadowWithColorOffsetBlurRadius(green, QPointF(0, 3), 0));
        view.setInnerGlow(ShadowStyle::shadowWithColorOffsetBlurRadius(magenta, QPointF(0, -3), 0));
        const QImage p = paintOf(view);
        // For example, a bottom inset of 2 in the 30-row view puts the last inner row at 27.
        const int lastRow = 29 - c.bottom; // the inner area's last row
        const auto label = ::testing::Message() << "top " << c.top << " bottom " << c.bottom << " edge "
                                                << c.topEdge << c.topHighlight << c.bottomHighlight << c.bottomEdge;
        // The blue edge columns at x 0 and 39 run from the first inset row to the last inner row
        // and are not drawn on the edge-line rows.
        for (int x : {0, 39}) {
            EXPECT_EQ(p.pixelColor(x, c.top), blue) << label << " column " << x;
            EXPECT_EQ(p.pixelColor(x, lastRow), blue) << label << " column " << x;
            if (c.top > 0) {
                EXPECT_NE(p.pixelColor(x, c.top - 1), blue) << label << " column " << x;
            }
            if (c.bottom > 0) {
                EXPECT_NE(p.pixelColor(x, lastRow + 1), blue) << label << " column " << x;
            }
        }
        // With no blur, the shadow moved down by 3 fills exactly three rows from the top inset.
        // For a top inset of 2 that is green on rows 2 to 4 and white on row 5.
        for (int y = c.top; y < c.top + 3; ++y)
            EXPECT_EQ(p.pixelColor(20, y), green) << label << " row " << y;
        EXPECT_EQ(p.pixelColor(20, c.top + 3), white) << label;
        if (c.top > 0) {
            EXPECT_NE(p.pixelColor(20, c.top - 1), green) << label;
        }
        // The glow moved up by 3 fills the last three inner rows, and the row above them stays
        // white.
        for (int y = lastRow - 2; y <= lastRow; ++y)
            EXPECT_EQ(p.pixelColor(20, y), magenta) << label << " row " << y;
        EXPECT_EQ(p.pixelColor(20, lastRow - 3), white) << label;
        // The shadows stay inside the edge columns.
        EXPECT_EQ(p.pixelColor(1, c.top), green) << label;
        EXPECT_EQ(p.pixelColor(1, c.top + 3), white) << label;
    }
}

TEST(MyStyledView, EdgeLinesLieOnTheirRows)
{
    MyStyledView view;
    view.resize(30, 20);
    view.setBackgroundColor(Qt::white);
    view.setTopEdgeColor(Qt::red);
    view.setTopHighlightColor(Qt::yellow);
    view.setBottomHighlightColor(Qt::cyan);
    view.setBottomEdgeColor(Qt::darkRed);
    const QImage p = paintOf(view);
    // Each line spans the full width, corner columns included: top edge on row 0, top highlight on
    // row 1, bottom highlight on row 18, bottom edge on row 19. The white fill starts at row 2 and
    // ends at row 17.
    for (int x : {0, 15, 29}) {
        EXPECT_EQ(p.pixelColor(x, 0), QColor(Qt::red));
        EXPECT_EQ(p.pixelColor(x, 1), QColor(Qt::yellow));
        EXPECT_EQ(p.pixelColor(x, 2), QColor(Qt::white));
        EXPECT_EQ(p.pixelColor(x, 17), QColor(Qt::white));
        EXPECT_EQ(p.pixelColor(x, 18), QColor(Qt::cyan));
        EXPECT_EQ(p.pixelColor(x, 19), QColor(Qt::darkRed));
    }
}

// A gradient from black to white, read in the red channel at pixel centres.
TEST(MyStyledView, GradientAngleZeroRunsDownAndOtherAnglesAreKept)
{
    struct Point {
        int x, y, red;
    };
    struct Case {
        double angle;
        QSize size;
        std::vector<Point> points;
    };
    // At 0.5 degrees across a narrow, tall view the gradient runs almost
    // from left to right but climbs a little: 2000 rows lift it by 17.5 of
    // its 37.45 points of length.
    const Case cases[] = {
        {0.0, QSize(10, 100), {{0, 0, 1}, {9, 0, 1}, {5, 50, 129}, {0, 99, 254}, {9, 99, 254}}},
        {-90.0, QSize(10, 100), {{0, 0, 1}, {5, 50, 129}, {9, 99, 254}}},
        {90.0, QSize(10, 100), {{0, 0, 254}, {5, 50, 126}, {9, 99, 1}}},
        {0.5, QSize(20, 2000), {{0, 0, 122}, {0, 1999, 3}, {19, 0, 251}, {19, 1999, 133}, {10, 1000, 131}}},
    };
    // At angle 0 black is at the top and white at the bottom. At −90 the same values are read at
    // these points. At 90 the gradient runs from white at the top to black at the bottom.
    for (const Case& c : cases) {
        MyStyledView view;
        view.resize(c.size);
        view.setGradient(ImageAdditions::gradientWithStartingColorEndingColor(Qt::black, Qt::white));
        view.setGradientAngle(c.angle);
        const QImage p = paintOf(view);
        // A tolerance of 3 absorbs rounding in the gradient's interpolation at pixel centres.
        for (const Point& point : c.points)
            EXPECT_NEAR(p.pixelColor(point.x, point.y).red(), point.red, 3)
                << "angle " << c.angle << " at " << point.x << "," << point.y;
    }
}

TEST(MyStyledView, SettingRasterizeAgainDropsTheCacheAndRepaints)
{
    MyStyledView view;
    view.resize(20, 20);
    view.setBackgroundColor(Qt::red);
    // The first paint after rasterizing fills a cache image of the view's 20 by 20 size, and later
    // paints reuse it.
    view.setShouldRasterize(true);
    EXPECT_EQ(pixelsOtherThan(paintOf(view), Qt::red), 0);
    ASSERT_FALSE(view.cacheImage().isNull());
    EXPECT_EQ(view.cacheImage().deviceIndependentSize(), QSizeF(20, 20));

    // The cache keeps the look it was made with.
    view.setBackgroundColor(Qt::blue);
    EXPECT_EQ(pixelsOtherThan(paintOf(view), Qt::red), 0);

    // Setting rasterize to true again discards the cache, so the next paint rebuilds it from the
    // current blue layer.
    view.setShouldRasterize(true);
    EXPECT_TRUE(view.cacheImage().isNull());
    EXPECT_EQ(pixelsOtherThan(paintOf(view), Qt::blue), 0);

    view.setBackgroundColor(Qt::green);
    // Turning rasterize off also drops the cache, and painting then never fills one.
    view.setShouldRasterize(false);
    EXPECT_TRUE(view.cacheImage().isNull());
    EXPECT_EQ(pixelsOtherThan(paintOf(view), Qt::green), 0);
    EXPECT_TRUE(view.cacheImage().isNull()); // painted directly
}

// Shown or not. Qt itself sends no resize event for an unchanged size, except
// the one it sends on first showing a widget resized while hidden (without
// an old size); both kinds of event keep the cache.
TEST(MyStyledView, ResizeToTheSameSizeKeepsTheCache)
{
    // The same cache rules must hold whether or not the window has been shown.
    for (bool shown : {false, true}) {
        QWidget window;
        window.resize(50, 50);
        auto* view = new MyStyledView(&window);
        view->resize(20, 20);
        view->setBackgroundColor(Qt::red);
        view->setShouldRasterize(true);
        if (shown) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        EXPECT_EQ(pixelsOtherThan(paintOf(*view), Qt::red), 0);
        // The cache image's key identifies it; the same key after the resize events shows the
        // cache was not rebuilt.
        const qint64 cacheKey = view->cacheImage().cacheKey();
        ASSERT_NE(cacheKey, 0);

        view->setBackgroundColor(Qt::blue);
        // A resize to the current size and the two sent events must all keep the red cache, even
        // though the colour is now blue.
        view->resize(20, 20);
        QResizeEvent unchanged(QSize(20, 20), QSize(20, 20));
        QCoreApplication::sendEvent(view, &unchanged);
        QResizeEvent firstShown(QSize(20, 20), QSize());
        QCoreApplication::sendEvent(view, &firstShown);
        EXPECT_EQ(pixelsOtherThan(paintOf(*view), Qt::red), 0) << (shown ? "shown" : "not shown");
        EXPECT_EQ(view->cacheImage().cacheKey(), cacheKey);

        // A real change of size drops the cache, so the next paint shows blue in a new image with
        // a different key.
        view->resize(24, 20);
        EXPECT_EQ(pixelsOtherThan(paintOf(*view), Qt::blue), 0) << (shown ? "shown" : "not shown");
        EXPECT_NE(view->cacheImage().cacheKey(), cacheKey);
    }
}

TEST(MyStyledView, SettingRasterizeRepaintsAShownView)
{
    QWidget window;
    window.resize(50, 50);
    auto* view = new CountingStyledView(&window);
    view->resize(20, 20);
    view->setShouldRasterize(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Waiting for the first paint after exposure makes the later count measure only the repaint
    // caused by setShouldRasterize.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->paints > 0; }));

    const int before = view->paints;
    view->setShouldRasterize(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->paints > before; }));
}

TEST_F(StyledViewWindows, ViewWithoutCacheRepaintsWhenItsWindowIsNoLongerActive)
{
    auto* view = new CountingStyledView(&activeWindow);
    view->resize(20, 20);
    view->setBackgroundColor(Qt::red);
    view->setInactiveBackgroundColor(Qt::blue);
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->paints > 0; }));
    EXPECT_EQ(pixelsOtherThan(paintOf(*view), Qt::red), 0);

    const int before = view->paints;
    // Activating the other window makes the view's own window inactive. With no cache, the view
    // must repaint by itself and show the inactive blue.
    otherWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&otherWindow));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->paints > before; }));
    EXPECT_EQ(pixelsOtherThan(paintOf(*view), Qt::blue), 0);
}
