#include "BezierPathAdditions.h"

#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

namespace {

QImage whiteCanvas()
{
    QImage image(60, 50, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

QPainterPath rectPath(const QRectF& rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

const QRect kInside(10, 10, 40, 30);

} // namespace

// Without blur the inner shadow is a band of the offset's width along the
// edge the offset points away from; nothing falls outside the path.
TEST(BezierPathAdditions, InnerShadowBandFollowsTheOffset)
{
    struct Case {
        QPointF offset;
        QRect band;
    };
    const Case cases[] = {
        {{0, 4}, QRect(10, 10, 40, 4)},
        {{0, -4}, QRect(10, 36, 40, 4)},
        {{4, 0}, QRect(10, 10, 4, 30)},
        {{-4, 0}, QRect(46, 10, 4, 30)},
        {{3, 2}, QRect()}, // two bands, checked below
    };
    for (const Case& c : cases) {
        QImage canvas = whiteCanvas();
        {
            QPainter painter(&canvas);
            painter.setPen(Qt::red);
            BezierPathAdditions::fillWithInnerShadow(
                painter, rectPath(kInside), ShadowStyle::shadowWithColorOffsetBlurRadius(Qt::black, c.offset, 0));
            // The painter's state is as it was.
            EXPECT_FALSE(painter.hasClipping());
            EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
        }
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                bool shaded = c.band.contains(x, y);
                if (c.band.isNull())
                    shaded = kInside.contains(x, y) && (x < 13 || y < 12);
                ASSERT_EQ(canvas.pixelColor(x, y), shaded ? QColor(Qt::black) : QColor(Qt::white))
                    << "offset " << c.offset.x() << "," << c.offset.y() << " at " << x << "," << y;
            }
        }
    }
}

TEST(BezierPathAdditions, BlurredInnerShadowFadesTowardsTheMiddle)
{
    QImage canvas = whiteCanvas();
    {
        QPainter painter(&canvas);
        BezierPathAdditions::fillWithInnerShadow(
            painter, rectPath(kInside), ShadowStyle::shadowWithColorOffsetBlurRadius(Qt::black, {0, 0}, 6));
    }
    const int edge = canvas.pixelColor(10, 25).red();
    const int inward = canvas.pixelColor(13, 25).red();
    const int middle = canvas.pixelColor(30, 25).red();
    EXPECT_LT(edge, inward);
    EXPECT_LT(inward, middle);
    EXPECT_NEAR(edge, 144, 10); // the frame beside it shades 43 per cent
    EXPECT_EQ(middle, 255);
    EXPECT_EQ(canvas.pixelColor(49, 25).red(), edge); // even on both sides
    EXPECT_EQ(canvas.pixelColor(9, 25), QColor(Qt::white)); // outside untouched
    EXPECT_EQ(canvas.pixelColor(30, 40), QColor(Qt::white));
}

TEST(BezierPathAdditions, BlurredCopyStaysWithinTheRadius)
{
    QImage canvas = whiteCanvas();
    {
        QPainter painter(&canvas);
        BezierPathAdditions::drawBlurWithColorRadius(painter, rectPath(QRectF(20, 20, 12, 10)), Qt::red, 4);
        EXPECT_FALSE(painter.hasClipping());
    }
    const QColor centre = canvas.pixelColor(26, 25);
    EXPECT_EQ(centre.red(), 255);
    EXPECT_LT(centre.green(), 40); // nearly solid in the middle
    const int nearEdge = canvas.pixelColor(18, 25).green(); // 2 outside the path
    EXPECT_GT(nearEdge, centre.green());
    EXPECT_LT(nearEdge, 255);
    EXPECT_EQ(canvas.pixelColor(35, 25).green(), canvas.pixelColor(16, 25).green()); // mirror images
    // The blur is cut at the path's bounds grown by the radius.
    EXPECT_EQ(canvas.pixelColor(15, 25), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(26, 14), QColor(Qt::white));
    EXPECT_NE(canvas.pixelColor(26, 16), QColor(Qt::white));
}
