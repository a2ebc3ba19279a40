/*
 * Paints a TimeEditView at 120 by 40, checks that every pixel of its outer rows and columns is in
 * the palette's window-text colour, then sets a time and compares the two paints.
 */
#include "PaintProbe.h"
#include "TimeEditView.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

using paintprobe::kUnder;
using paintprobe::paintOf;

// The readout strokes its bounds and writes the time at its top left.
TEST(TimeEditView, ReadoutInAStrokedBox)
{
    TimeEditView view;
    view.resize(120, 40);
    const QColor ink = view.palette().color(QPalette::WindowText);
    const QImage zero = paintOf(view);
    for (int x = 0; x < 120; ++x) {
        EXPECT_EQ(zero.pixelColor(x, 0), ink) << x;
        EXPECT_EQ(zero.pixelColor(x, 39), ink) << x;
    }
    for (int y = 0; y < 40; ++y) {
        EXPECT_EQ(zero.pixelColor(0, y), ink) << y;
        EXPECT_EQ(zero.pixelColor(119, y), ink) << y;
    }
    // Setting 3725 seconds must change some pixels, and the box of changes must end above one font
    // height, so the time is written in the top text line.
    view.setDCurTime(3725);
    const QImage later = paintOf(view);
    QRect changed;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if (zero.pixel(x, y) != later.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_LT(changed.bottom(), QFontMetrics(view.font()).height());
    EXPECT_EQ(later.pixelColor(60, 35), kUnder);
}
