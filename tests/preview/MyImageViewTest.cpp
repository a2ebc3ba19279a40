/*
 * Tests MyImageView with gtest. A recording delegate checks that every setImage call reaches the
 * delegate after the view already holds the picture, including a repeated picture and a null one.
 * It also checks that a delegate leaving out the optional callback, or no delegate at all, still
 * lets the view store the image. Painting must centre the picture, shrinking it in proportion only
 * when it is larger than the view.
 */
#include "MyImageView.h"
#include "MyImageViewDelegate.h"
#include "PaintProbe.h"

#include <gtest/gtest.h>

using paintprobe::kUnder;
using paintprobe::paintOf;

namespace {

class RecordingDelegate : public MyImageViewDelegate {
public:
    // Stores both the sender and the image the sender reports at call time, so the test can show
    // that the view already held the new picture when it notified the delegate.
    void MyImageViewImageDidChanged(MyImageView* imageView) override
    {
        views.push_back(imageView);
        seen.push_back(imageView->image());
    }
    std::vector<MyImageView*> views;
    std::vector<QImage> seen;
};

// Leaves the optional operation out.
class SilentDelegate : public MyImageViewDelegate {
};

QImage picture(int w, int h, const QColor& color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

TEST(MyImageView, DelegateHearsOfEverySetImage)
{
    MyImageView view;
    RecordingDelegate delegate;
    view.setDelegate(&delegate);
    const QImage red = picture(4, 4, Qt::red);

    // The same picture set twice is reported twice, so there is no check that skips an unchanged
    // image.
    view.setImage(red);
    view.setImage(red);
    view.setImage(QImage());
    ASSERT_EQ(delegate.seen.size(), 3u);
    EXPECT_EQ(delegate.seen[0], red); // told after the view holds it
    EXPECT_EQ(delegate.seen[1], red);
    EXPECT_TRUE(delegate.seen[2].isNull());
    for (MyImageView* v : delegate.views)
        EXPECT_EQ(v, &view);

    SilentDelegate silent;
    view.setDelegate(&silent);
    view.setImage(red);
    EXPECT_EQ(view.image(), red);

    // With no delegate, setImage still replaces the picture, and the earlier delegate receives
    // nothing more: its count stays at 3.
    view.setDelegate(nullptr);
    view.setImage(picture(2, 2, Qt::blue));
    EXPECT_EQ(view.image().size(), QSize(2, 2));
    EXPECT_EQ(delegate.seen.size(), 3u);
}

// The picture stands centred, at its own size when it fits and shrunk in
// proportion when it does not.
TEST(MyImageView, PictureIsCentredAndOnlyShrunk)
{
    struct Case {
        QSize picture;
        QRect expected;
    };
    // In a 40 by 40 view, 20 by 10 fits and is centred at (10, 15). 80 by 40 is halved to 40 by 20
    // at y 10. 20 by 80 is halved to 10 by 40 at x 15.
    const Case cases[] = {
        {QSize(20, 10), QRect(10, 15, 20, 10)},
        {QSize(80, 40), QRect(0, 10, 40, 20)},
        {QSize(20, 80), QRect(15, 0, 10, 40)},
    };
    for (const Case& c : cases) {
        MyImageView view;
        view.resize(40, 40);
        view.setImage(picture(c.picture.width(), c.picture.height(), Qt::red));
        const QImage p = paintOf(view);
        // The one-pixel ring of the expected rectangle is left unchecked because scaled edges may
        // blend; inside it must be pure red, outside it the unpainted colour kUnder.
        const QRect inner = c.expected.adjusted(1, 1, -1, -1);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                if (inner.contains(x, y)) {
                    ASSERT_EQ(p.pixelColor(x, y), QColor(Qt::red)) << x << "," << y;
                } else if (!c.expected.contains(x, y)) {
                    ASSERT_EQ(p.pixelColor(x, y), kUnder) << x << "," << y;
                }
            }
    }
}
