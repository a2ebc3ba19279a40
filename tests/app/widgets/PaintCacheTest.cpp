#include "PaintCache.h"
#include "TestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage gradient(const QSize& size, QImage::Format format)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
    return image.convertToFormat(format);
}

} // namespace

// A picture comes at the size asked for, as smooth scaling makes it, for
// plain and high-density screens; asked again it is the same pixmap, and a
// changed picture is made anew.
TEST(PaintCache, ScaledPictureIsMadeOnceAtItsSize)
{
    QImage thumb = gradient(QSize(256, 144), QImage::Format_RGB16);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QPixmap first = PaintCache::scaledPicture(thumb, QSize(96, 54), ratio);
        EXPECT_EQ(first.deviceIndependentSize().toSize(), QSize(96, 54));
        EXPECT_EQ(first.size(), QSize(96, 54) * ratio);
        const QImage expected = thumb.scaled(QSize(96, 54) * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(testsupport::pictureDifference(first.toImage(), expected), 1.0);
        EXPECT_EQ(PaintCache::scaledPicture(thumb, QSize(96, 54), ratio).cacheKey(), first.cacheKey());
    }
    const qint64 before = PaintCache::scaledPicture(thumb, QSize(96, 54), 1.0).cacheKey();
    thumb.fill(Qt::red);
    const QPixmap changed = PaintCache::scaledPicture(thumb, QSize(96, 54), 1.0);
    EXPECT_NE(changed.cacheKey(), before);
    EXPECT_EQ(changed.toImage().pixelColor(40, 20), QColor(Qt::red));
    EXPECT_TRUE(PaintCache::scaledPicture(QImage(), QSize(10, 10), 1.0).isNull());
    EXPECT_TRUE(PaintCache::scaledPicture(thumb, QSize(), 1.0).isNull());
}

// A bar has its caps at their own width at both ends and the middle between
// them, clipped to a bar narrower than its caps.
TEST(PaintCache, ThreePartBarKeepsItsCaps)
{
    QImage left(7, 15, QImage::Format_ARGB32), middle(1, 15, QImage::Format_ARGB32), right(7, 15, QImage::Format_ARGB32);
    left.fill(Qt::red);
    middle.fill(Qt::green);
    right.fill(Qt::blue);
    struct Case {
        int width;
        QList<QPair<int, QColor>> columns;
    };
    const Case cases[] = {{100, {{0, Qt::red}, {6, Qt::red}, {7, Qt::green}, {92, Qt::green}, {93, Qt::blue}, {99, Qt::blue}}},
                          {10, {{0, Qt::red}, {2, Qt::red}, {3, Qt::blue}, {9, Qt::blue}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const QImage bar = PaintCache::threePartBar(left, middle, right, QSize(c.width, 15), 1.0).toImage();
        ASSERT_EQ(bar.size(), QSize(c.width, 15));
        for (const auto& [x, colour] : c.columns)
            EXPECT_EQ(bar.pixelColor(x, 7), colour) << x;
    }
    EXPECT_TRUE(PaintCache::threePartBar(left, middle, right, QSize(0, 15), 1.0).isNull());
}
