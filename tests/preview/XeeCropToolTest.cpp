/*
 * Drives XeeCropTool through a FakeView whose two transforms map between picture pixels and view
 * points for a chosen origin and zoom, and whose invalidate counts redraws. Positions go in as
 * view points; the tool maps them to pixels and keeps the crop rectangle in whole pixels inside
 * the picture. The tests cover the hit area a point falls in, what a press records, how drags
 * resize or move the rectangle for each crop type, the cursor per area, and input that has no size
 * or no picture.
 */
#include "XeeCropTool.h"
#include "XeeMoveTool.h"
#include "XeeToolHost.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A view whose picture of `picture` pixels lies at `origin` in view points,
// `zoom` points a pixel.
class FakeView : public XeeToolHost {
public:
    FakeView(QSizeF picture, QPointF origin, double zoom)
        : picture(picture)
        , origin(origin)
        , zoom(zoom)
    {
    }
    QRectF imageRect() const
    {
        return QRectF(origin, QSizeF(picture.width() * zoom, picture.height() * zoom));
    }
    // Both matrices come from the same image rectangle, so each maps back what the other maps: at
    // zoom 1 and origin (10, 20), pixel (100, 100) is view point (110, 120).
    AffineMatrix2x3 imageToViewTransformMatrix() const override
    {
        return AffineMatrixFromRectToRect(QRectF(QPointF(), picture), imageRect());
    }
    AffineMatrix2x3 viewToImageTransformMatrix() const override
    {
        return AffineMatrixFromRectToRect(imageRect(), QRectF(QPointF(), picture));
    }
    QSizeF origenImgSize() const override { return picture; }
    QSizeF boundsSize() const override { return QSizeF(800, 600); }
    // The count lets a test tell whether a step asked for a redraw.
    void invalidate() override { ++redraws; }

    // The view point of an image pixel's lower-left corner.
    QPointF at(double x, double y) const { return origin + QPointF(x * zoom, y * zoom); }

    QSizeF picture;
    QPointF origin;
    double zoom;
    int redraws = 0;
};

struct Rect {
    int x, y, w, h;
};

void expectRect(const XeeCropTool& tool, Rect r)
{
    EXPECT_EQ(tool.croppingRect(), QRectF(r.x, r.y, r.w, r.h));
}

} // namespace

TEST(XeeCropTool, HitAreasAroundTheRectangle)
{
    FakeView view(QSizeF(320, 240), QPointF(10, 20), 1.0);
    XeeCropTool tool(&view);
    EXPECT_EQ(tool.findAreaForPosition(QPointF(150, 150)), XeeCropTool::AreaOutside); // no rectangle yet

    // In view points the rectangle spans x 110..310 and y 120..220.
    tool.setCropRect(QRectF(100, 100, 200, 100));
    // Areas as checked here: 0 outside, 1 inside, 2 to 5 the corners at low x low y, high x low y,
    // low x high y and high x high y, 6 and 7 the low-y and high-y edges, 8 and 9 the low-x and
    // high-x edges. A band runs from 8 points outside its edge to 7 inside, so for the left edge
    // at 110 it covers x from 102 up to but not including 118.
    const struct {
        QPointF p;
        int area;
    } cases[] = {
        {{118, 170}, 1},     // 8 points right of the left edge: inside
        {{117, 170}, 8},     // 7 points right of it: the left band
        {{102, 170}, 8},     // the band reaches 8 points out
        {{101.9, 170}, 0},
        {{200, 170}, 1},
        {{110, 120}, 2},
        {{310, 120}, 3},
        {{110, 220}, 4},
        {{310, 220}, 5},
        {{317.9, 227.9}, 5},
        {{200, 121}, 6},
        {{200, 112}, 6},
        {{200, 111.9}, 0},
        {{200, 219}, 7},
        {{309, 170}, 9},
        {{318, 170}, 0},
        {{500, 500}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tool.findAreaForPosition(c.p), c.area) << c.p.x() << "," << c.p.y();

    // A rectangle smaller than the bands: the corners win, top and right first.
    tool.setCropRect(QRectF(100, 100, 10, 10));
    // The rectangle now spans view x 110..120 and y 120..130. (114, 124) lies 4 from the low
    // corner and 6 from the high one, yet gets 5. (111, 121) lies 9 inside the high edges, beyond
    // their 7-point reach, so only area 2 holds.
    EXPECT_EQ(tool.findAreaForPosition(QPointF(115, 125)), 5);
    EXPECT_EQ(tool.findAreaForPosition(QPointF(114, 124)), 5);
    EXPECT_EQ(tool.findAreaForPosition(QPointF(111, 121)), 2);
}

TEST(XeeCropTool, PressSetsAnchorOffsetsAndMode)
{
    FakeView view(QSizeF(320, 240), QPointF(10, 20), 1.0);
    // Mode 4 moves the whole rectangle, 1 drags a corner, 2 a low-y or high-y edge and 3 a low-x
    // or high-x edge. The anchor is the opposite pixel, column 299 or 100 and row 199 or 100.
    // Offsets are -1 for a dragged low side and 0 for a high side. A move pressed at image (190,
    // 150) keeps 100 - 190 and 100 - 150.
    const struct {
        QPointF p;
        int area, mode;
        int startX, startY; // -1: left as it was
        float offsX, offsY;
    } cases[] = {
        {{200, 170}, 1, 4, -1, -1, 100 - 190, 100 - 150},
        {{111, 121}, 2, 1, 299, 199, -1, -1},
        {{309, 121}, 3, 1, 100, 199, 0, -1},
        {{111, 219}, 4, 1, 299, 100, -1, 0},
        {{309, 219}, 5, 1, 100, 100, 0, 0},
        {{200, 121}, 6, 2, -1, 199, 0, -1},
        {{200, 219}, 7, 2, -1, 100, 0, 0},
        {{111, 170}, 8, 3, 299, -1, -1, 0},
        {{309, 170}, 9, 3, 100, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        XeeCropTool tool(&view);
        tool.setCropRect(QRectF(100, 100, 200, 100));
        // Both anchor coordinates start at -1, so one the press does not set shows up unchanged.
        tool.start_x = tool.start_y = -1;
        tool.mouseDownAt(c.p);
        EXPECT_TRUE(tool.isClicking());
        EXPECT_EQ(tool.area, c.area);
        EXPECT_EQ(tool.mode, c.mode);
        EXPECT_EQ(tool.start_x, c.startX);
        EXPECT_EQ(tool.start_y, c.startY);
        EXPECT_FLOAT_EQ(tool.offs_x, c.offsX);
        EXPECT_FLOAT_EQ(tool.offs_y, c.offsY);
        expectRect(tool, {100, 100, 200, 100}); // a press alone changes nothing
    }
}

// A press outside the rectangle starts a 1 by 1 rectangle at the pressed
// pixel, or at the nearest pixel of the picture when it lies beside it.
TEST(XeeCropTool, PressOutsideStartsANewRectangleInsideThePicture)
{
    // At zoom 2, view.at(50.5, 70.5) is view point (111, 161), inside pixel 50, 70. View point (0,
    // 0) maps to image (-5, -10) and is moved to pixel 0, 0.
    FakeView view(QSizeF(320, 240), QPointF(10, 20), 2.0);
    const struct {
        QPointF p;
        Rect r;
    } cases[] = {
        {view.at(50.5, 70.5), {50, 70, 1, 1}},
        {view.at(-30, 100), {0, 100, 1, 1}},
        {view.at(400, 500), {319, 239, 1, 1}},
        {view.at(200, -1), {200, 0, 1, 1}},
        {QPointF(0, 0), {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        XeeCropTool tool(&view);
        const int before = view.redraws;
        tool.mouseDownAt(c.p);
        EXPECT_EQ(tool.area, 0);
        EXPECT_EQ(tool.mode, XeeCropTool::ModeCorner);
        expectRect(tool, c.r);
        EXPECT_EQ(QPoint(tool.start_x, tool.start_y), QPoint(c.r.x, c.r.y));
        EXPECT_GT(view.redraws, before);
    }
}

TEST(XeeCropTool, DragsByModeAndRatio)
{
    struct Step {
        QPointF imagePoint; // where the pointer goes, in image pixels
        Rect r;
        int area;
    };
    struct Case {
        const char* name;
        QSizeF picture;
        int type;
        Rect start; // w 0: no rectangle
        QPointF press; // image pixels
        std::vector<Step> steps;
    };
    // The case names give the types: 1 is 4:3, 2 is 16:9, 3 is free. Sizes count both end pixels:
    // a free drag from pixel 50, 70 to 70, 40 gives width 21 and height 31. At a fixed ratio the
    // height is the width's share, truncated: width 101 at 4:3 gives 75.75, so 75, and a drag
    // below anchor row 200 to width 41 takes rows 171..200. A fixed-ratio step past the picture
    // leaves the rectangle as it was, while a free one is cut at 320 - 200 = 120.
    const Case cases[] = {
        {"new rectangle to the right and down: its top row is the pressed row", {320, 240}, 3, {0, 0, 0, 0},
         {50.5, 70.5}, {{{70.5, 40.5}, {50, 40, 21, 31}, 3}}},
        {"new rectangle up and left", {320, 240}, 3, {0, 0, 0, 0}, {50.5, 70.5}, {{{20.5, 90.5}, {20, 70, 31, 21}, 4}}},
        {"4:3 grows, then refuses to leave the picture", {320, 240}, 1, {0, 0, 0, 0}, {200.5, 100.5},
         {{{300.5, 200.5}, {200, 100, 101, 75}, 5}, {{330.5, 210.5}, {200, 100, 101, 75}, 5},
          {{310.5, 120.5}, {200, 100, 111, 83}, 5}}},
        {"free is clipped to the picture instead", {320, 240}, 3, {0, 0, 0, 0}, {200.5, 100.5},
         {{{300.5, 200.5}, {200, 100, 101, 101}, 5}, {{330.5, 260.5}, {200, 100, 120, 140}, 5}}},
        {"4:3 below the anchor hangs from the anchor row", {320, 240}, 1, {0, 0, 0, 0}, {100.5, 200.5},
         {{{140.5, 150.5}, {100, 171, 41, 30}, 3}}},
        {"16:9 from a single pixel is never 0 high", {320, 240}, 2, {0, 0, 0, 0}, {50.5, 50.5},
         {{{50.5, 50.5}, {50, 50, 1, 1}, 5}, {{51.5, 50.5}, {50, 50, 2, 1}, 5}}},
        {"free bottom-left corner past the origin is clipped", {320, 240}, 3, {100, 100, 50, 50}, {100.5, 100.5},
         {{{-40.5, -20.5}, {0, 0, 150, 150}, 2}}},
        {"a fixed ratio does not bind an edge", {320, 240}, 1, {100, 100, 80, 60}, {179.5, 130.5},
         {{{199.5, 130.5}, {100, 100, 99, 60}, 9}}},
        {"top edge held inside", {320, 240}, 3, {100, 100, 80, 60}, {130.5, 159.5},
         {{{130.5, 300.5}, {100, 100, 80, 140}, 7}, {{130.5, 50.5}, {100, 49, 80, 52}, 7}}},
        {"left edge crossing the anchor", {320, 240}, 3, {100, 100, 80, 60}, {100.5, 130.5},
         {{{250.5, 130.5}, {179, 100, 72, 60}, 8}}},
        {"a move stops at the right edge", {1920, 1080}, 3, {1000, 100, 400, 300}, {1200.5, 250.5},
         {{{1900.5, 250.5}, {1520, 100, 400, 300}, 1}, {{100.5, 1200.5}, {0, 780, 400, 300}, 1}}},
    };
    // Edges dragged past the anchor swap sides: the edge at row 159 dragged to 50 gives y 49,
    // height 52, and the left edge dragged to 250 gives x 179, width 72. A move keeps the size and
    // stops inside: x stops at 1920 - 400 = 1520 and y at 1080 - 300 = 780.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeView view(c.picture, QPointF(10, 20), 0.5);
        XeeCropTool tool(&view);
        tool.setEumCropType(c.type);
        tool.setCropRect(QRectF(c.start.x, c.start.y, c.start.w, c.start.h));
        tool.mouseDownAt(view.at(c.press.x(), c.press.y()));
        for (const Step& s : c.steps) {
            const int before = view.redraws;
            // The delta and the type passed in play no part.
            tool.mouseDraggedToRelativeAspect(view.at(s.imagePoint.x(), s.imagePoint.y()), QPointF(99, 99), 2);
            expectRect(tool, s.r);
            EXPECT_EQ(tool.area, s.area);
            EXPECT_GT(view.redraws, before);
        }
        // Release ends the drag, whatever point it gives.
        tool.mouseUpAt(view.at(c.press.x(), c.press.y()));
        EXPECT_EQ(tool.mode, XeeCropTool::ModeNone);
        EXPECT_FALSE(tool.isClicking());
    }
}

TEST(XeeCropTool, NothingMovesWithoutAPressAndMovesRedrawOnlyOnAreaChange)
{
    FakeView view(QSizeF(320, 240), QPointF(10, 20), 1.0);
    XeeCropTool tool(&view);
    tool.setCropRect(QRectF(100, 100, 200, 100));
    tool.mouseDraggedToRelativeAspect(QPointF(0, 0), QPointF(), 3);
    expectRect(tool, {100, 100, 200, 100});

    // Of the first two moves, both inside the rectangle, only one redraws; the move onto the
    // corner at (110, 120) adds the second.
    const int before = view.redraws;
    tool.mouseMovedToRelative(QPointF(200, 170), QPointF());
    EXPECT_EQ(tool.area, 1);
    tool.mouseMovedToRelative(QPointF(210, 175), QPointF());
    EXPECT_EQ(view.redraws, before + 1);
    tool.mouseMovedToRelative(QPointF(110, 120), QPointF());
    EXPECT_EQ(tool.area, 2);
    EXPECT_EQ(view.redraws, before + 2);

    // A double click does not hold the button.
    tool.mouseDoubleClickedAt(QPointF(200, 170));
    EXPECT_FALSE(tool.isClicking());
}

TEST(XeeCropTool, CursorByAreaAndButton)
{
    FakeView view(QSizeF(320, 240), QPointF(10, 20), 1.0);
    XeeCropTool tool(&view);
    EXPECT_EQ(tool.cursor(), Qt::CrossCursor); // no rectangle
    tool.setCropRect(QRectF(100, 100, 200, 100));
    const struct {
        QPointF p;
        Qt::CursorShape shape;
    } cases[] = {
        {{500, 500}, Qt::CrossCursor},  {{200, 170}, Qt::OpenHandCursor}, {{200, 121}, Qt::SizeVerCursor},
        {{200, 219}, Qt::SizeVerCursor}, {{111, 170}, Qt::SizeHorCursor},  {{309, 170}, Qt::SizeHorCursor},
        {{110, 120}, Qt::ArrowCursor},  {{310, 120}, Qt::ArrowCursor},    {{110, 220}, Qt::ArrowCursor},
        {{310, 220}, Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        tool.mouseMovedToRelative(c.p, QPointF());
        EXPECT_EQ(tool.cursor(), c.shape) << c.p.x() << "," << c.p.y();
    }
    tool.mouseDownAt(QPointF(200, 170));
    EXPECT_EQ(tool.cursor(), std::nullopt); // the view keeps what it shows

    // The move tool shows a closed hand only while the button is down.
    XeeMoveTool hand(&view);
    EXPECT_EQ(hand.cursor(), Qt::OpenHandCursor);
    hand.mouseDownAt(QPointF());
    EXPECT_EQ(hand.cursor(), Qt::ClosedHandCursor);
    hand.mouseUpAt(QPointF());
    EXPECT_EQ(hand.cursor(), Qt::OpenHandCursor);
}

TEST(XeeCropTool, SetCropRectTruncatesAndRefusesWhatHasNoSize)
{
    FakeView view(QSizeF(320, 240), QPointF(), 1.0);
    XeeCropTool tool(&view);
    // Coordinates and sizes are truncated toward zero: 10.9 and 100.7 become 10 and 100.
    tool.setCropRect(QRectF(10.9, 20.2, 100.7, 50.5));
    EXPECT_EQ(tool.croppingRect(), QRectF(10, 20, 100, 50));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A width of 0.9 truncates to 0, so like a negative height or a NaN width it leaves no
    // rectangle, and no point then hits an area.
    for (const QRectF& none : {QRectF(10, 20, 0.9, 50), QRectF(10, 20, 100, -3), QRectF(10, 20, nan, 5)}) {
        tool.setCropRect(none);
        EXPECT_FALSE(tool.hasCropRect());
        EXPECT_EQ(tool.croppingRect(), QRectF());
        EXPECT_EQ(tool.findAreaForPosition(QPointF(15, 25)), 0);
    }
}

// A view without a picture gives degenerate matrices: the tool keeps to
// whole numbers and does not crash.
TEST(XeeCropTool, DegenerateViewIsHarmless)
{
    // With a 0 by 0 picture a press far outside still gives the 1 by 1 rectangle at pixel 0, 0,
    // and a NaN drag at a fixed ratio keeps the height at least 1.
    FakeView view(QSizeF(0, 0), QPointF(10, 20), 1.0);
    XeeCropTool tool(&view);
    tool.setEumCropType(1);
    tool.mouseDownAt(QPointF(1e30, -1e30));
    expectRect(tool, {0, 0, 1, 1});
    tool.mouseDraggedToRelativeAspect(QPointF(std::numeric_limits<double>::quiet_NaN(), 1e30), QPointF(), 1);
    EXPECT_GE(tool.crop_height, 1);
}
