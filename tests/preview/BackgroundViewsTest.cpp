#include "EditWndBkgView.h"
#include "PaintProbe.h"
#include "PlayBarBkgView.h"

#include <gtest/gtest.h>

using paintprobe::paintOf;
using paintprobe::pixelsOtherThan;

TEST(EditWndBkgView, FillsWithOpaqueLightGrey)
{
    EditWndBkgView view;
    view.resize(30, 20);
    EXPECT_EQ(pixelsOtherThan(paintOf(view), QColor(204, 204, 204)), 0);
}

TEST(PlayBarBkgView, StretchesTheBarPictureOverTheBounds)
{
    const QImage picture = PlayBarBkgView::subBtnPic();
    ASSERT_FALSE(picture.isNull());
    const QSize twice = picture.size() * 2;
    PlayBarBkgView view;
    view.resize(twice.width() * 3, twice.height()); // wider than tall: stretched, not fitted
    const QImage p = paintOf(view);
    EXPECT_EQ(pixelsOtherThan(p, paintprobe::kUnder), p.width() * p.height());
    // Each pixel shows the picture's pixel at the same relative place.
    const int w = picture.width();
    const int h = picture.height();
    for (const QPoint& at : {QPoint(0, 0), QPoint(w / 2, h / 2), QPoint(w - 1, h - 1), QPoint(w / 4, h - 1)}) {
        const QColor expected = picture.pixelColor(at);
        const QColor shown = p.pixelColor(at.x() * 6 + 3, at.y() * 2 + 1);
        EXPECT_NEAR(shown.red(), expected.red(), 12) << at.x() << "," << at.y();
        EXPECT_NEAR(shown.blue(), expected.blue(), 12) << at.x() << "," << at.y();
    }
}
