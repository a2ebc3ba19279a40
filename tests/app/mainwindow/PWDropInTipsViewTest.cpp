#include "PWDropInTipsView.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(PWDropInTipsView, DefaultsAndButton)
{
    PWDropInTipsView tip;
    EXPECT_EQ(tip.clrNorBg(), QColor::fromRgbF(236 / 255.0f, 237 / 255.0f, 235 / 255.0f));
    EXPECT_EQ(tip.clrHlBg(), QColor::fromRgbF(117 / 255.0f, 187 / 255.0f, 231 / 255.0f));
    EXPECT_EQ(tip.clrNorArrowFill(), QColor::fromRgbF(162 / 255.0f, 164 / 255.0f, 166 / 255.0f));
    EXPECT_EQ(tip.clrHlArrowFill(), QColor::fromRgbF(247 / 255.0f, 249 / 255.0f, 251 / 255.0f));
    EXPECT_EQ(tip.fArrowRectWidth(), 100);
    EXPECT_EQ(tip.fArrowWidth(), 50);
    EXPECT_FALSE(tip.bHighlighted());
    EXPECT_TRUE(tip.strPromot().isEmpty());
    EXPECT_EQ(tip.btnFunction()->size(), QSize(140, 38));
    EXPECT_TRUE(tip.btnFunction()->isHidden());

    // Centred across, its bottom edge 128 below the middle (bottom-left origin).
    tip.resize(400, 300);
    tip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tip));
    EXPECT_EQ(PWDropInTipsView::buttonOrigin({400, 300}, {140, 38}), QPointF(130, 22));
    EXPECT_EQ(tip.btnFunction()->geometry(), QRect(130, 300 - 22 - 38, 140, 38));
}

TEST(PWDropInTipsView, GeometryOfA400By300Tip)
{
    const auto g = PWDropInTipsView::geometryForSize({400, 300}, 100, 50);
    EXPECT_EQ(g.box, QRectF(150, 100, 100, 100));
    // Head from the box's centre line down to the apex, shaft 18 wide up to y 175.
    const QPolygonF arrow = QPolygonF() << QPointF(175, 150) << QPointF(200, 125) << QPointF(225, 150)
                                        << QPointF(209, 150) << QPointF(209, 175) << QPointF(191, 175)
                                        << QPointF(191, 150);
    EXPECT_EQ(g.arrow, arrow);
    EXPECT_EQ(g.arrow.boundingRect(), QRectF(175, 125, 50, 50));

    const auto small = PWDropInTipsView::geometryForSize({200, 160}, 60, 40);
    EXPECT_EQ(small.box, QRectF(70, 50, 60, 60));
    EXPECT_EQ(small.arrow.boundingRect(), QRectF(80, 60, 40, 40));

    // The prompt's top 20 below the box, centred.
    EXPECT_EQ(PWDropInTipsView::promptRect({400, 300}, g.box, {120, 22}), QRectF(140, 58, 400, 22));
}

TEST(PWDropInTipsView, PaintsTheArrowDownwardsInTheStateColours)
{
    PWDropInTipsView tip;
    tip.resize(400, 300);
    tip.setStrPromot("<b>drop</b> 100%");
    for (bool highlighted : {false, true}) {
        tip.setBHighlighted(highlighted);
        const QImage image = tip.grab().toImage();
        const QColor bg = highlighted ? tip.clrHlBg() : tip.clrNorBg();
        const QColor arrow = highlighted ? tip.clrHlArrowFill() : tip.clrNorArrowFill();
        EXPECT_EQ(image.pixelColor(5, 5), bg);
        // Screen coordinates: the apex (200, 125) is 175 from the top, the
        // shaft (y 150 to 175) from 125 to 150.
        EXPECT_EQ(image.pixelColor(200, 170), arrow); // inside the head, near the apex
        EXPECT_EQ(image.pixelColor(200, 130), arrow); // inside the shaft
        EXPECT_EQ(image.pixelColor(185, 130), bg);    // beside the shaft
        EXPECT_EQ(image.pixelColor(200, 180), bg);    // below the apex
        EXPECT_EQ(image.pixelColor(150, 150), arrow); // the box's left edge
        // Something is written under the box.
        bool text = false;
        for (int y = 200; y < 240 && !text; ++y)
            for (int x = 0; x < 400 && !text; ++x)
                text = image.pixelColor(x, y) == arrow;
        EXPECT_TRUE(text);
    }
}
