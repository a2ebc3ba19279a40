/*
 * Tests ImageAdditions' drawing helpers by painting onto small canvases and reading pixels back.
 * Covered are nine-part and cap stretching, fading by alpha, file-type lookup and writing,
 * restoring painter state after a block, gradient stops and angled fills, blurring and a
 * round-capped bar. The source pictures give each region or row its own colour, so one pixel read
 * shows which part of the source was drawn there.
 */
#include "ImageAdditions.h"

#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A 9 by 9 picture in nine 3 by 3 blocks of distinct colours.
QImage blocks()
{
    QImage image(9, 9, QImage::Format_ARGB32);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            image.setPixel(x, y, qRgb(40 + 80 * (x / 3), 40 + 80 * (y / 3), 200));
    return image;
}

} // namespace

TEST(ImageAdditions, NinePartDrawingKeepsCornersAndStretchesTheMiddle)
{
    const QImage source = blocks();
    QImage canvas(30, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        // The stretch rect (3, 3, 3, 3) is the centre block. The 3 by 3 corners keep their size:
        // on 30 wide, the right corner covers canvas x 27 to 29.
        ImageAdditions::drawInRectWithContentStretch(painter, source, QRectF(0, 0, 30, 20), QRectF(3, 3, 3, 3));
    }
    // Corners at their own size.
    EXPECT_EQ(canvas.pixel(1, 1), source.pixel(1, 1));
    // Canvas x 28 maps to source x 28 − 27 + 6 = 7.
    EXPECT_EQ(canvas.pixel(28, 1), source.pixel(7, 1));
    EXPECT_EQ(canvas.pixel(1, 18), source.pixel(1, 7));
    EXPECT_EQ(canvas.pixel(28, 18), source.pixel(7, 7));
    EXPECT_EQ(canvas.pixel(2, 2), source.pixel(2, 2));
    EXPECT_EQ(canvas.pixel(27, 17), source.pixel(6, 6));
    // The band fills the rest.
    EXPECT_EQ(canvas.pixel(15, 10), source.pixel(4, 4));
    EXPECT_EQ(canvas.pixel(15, 1), source.pixel(4, 1));
    EXPECT_EQ(canvas.pixel(1, 10), source.pixel(1, 4));

    // Too small a rectangle, or no stretch: the whole picture scaled.
    QImage small(6, 6, QImage::Format_ARGB32);
    small.fill(Qt::black);
    {
        QPainter painter(&small);
        ImageAdditions::drawInRectWithContentStretch(painter, source, QRectF(0, 0, 6, 6), QRectF(3, 3, 3, 3));
    }
    // 9 source pixels onto 6 is a scale of 1.5, so canvas (5, 5) reads the source near (7.5, 7.5),
    // in the bottom-right block. Only red is compared.
    EXPECT_EQ(qRed(small.pixel(5, 5)), qRed(source.pixel(8, 8)));
}

// An uneven stretch band on a picture whose rows all differ: a mix-up of the
// bottom-left and top-left origins would take the wrong rows.
TEST(ImageAdditions, UnevenStretchTakesTheRightRows)
{
    QImage rows(9, 9, QImage::Format_ARGB32);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            rows.setPixel(x, y, qRgb(20 * y, 100, 100));
    QImage canvas(9, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        // The stretch rect's y counts from the picture's bottom. Source row 8 stays at the canvas
        // bottom, rows 0 to 5 stay at the top, and rows 6 and 7 stretch over the 13 canvas rows 6
        // to 18.
        ImageAdditions::drawInRectWithContentStretch(painter, rows, QRectF(0, 0, 9, 20), QRectF(2, 1, 3, 2));
    }
    auto sourceRowOf = [](int y) { return y <= 5 ? y : y <= 12 ? 6 : y <= 18 ? 7 : 8; };
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(canvas.pixel(1, y), rows.pixel(1, sourceRowOf(y))) << "row " << y;

    // At the picture's own size the picture comes back unchanged.
    QImage same(9, 9, QImage::Format_ARGB32);
    same.fill(Qt::black);
    {
        QPainter painter(&same);
        ImageAdditions::drawInRectWithContentStretch(painter, rows, QRectF(0, 0, 9, 9), QRectF(2, 1, 3, 2));
    }
    // With nothing to stretch, every pixel is copied exactly.
    EXPECT_EQ(same, rows);
}

TEST(ImageAdditions, CapDrawingStretchesOnePixelBand)
{
    QImage cap(5, 4, QImage::Format_ARGB32);
    cap.fill(Qt::red);
    for (int y = 0; y < 4; ++y)
        cap.setPixel(2, y, qRgb(0, 255, 0));
    QImage canvas(40, 4, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        // With caps of 2, the two columns on each side keep their width, and the single green
        // column at x 2 fills the middle.
        ImageAdditions::drawInRectWithLeftCapWidthTopCapHeight(painter, cap, QRectF(0, 0, 40, 4), 2, 2);
    }
    EXPECT_EQ(canvas.pixel(0, 2), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(20, 2), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(39, 2), qRgb(255, 0, 0));
}

TEST(ImageAdditions, AlphaAndFileTypes)
{
    QImage opaque(4, 4, QImage::Format_ARGB32);
    opaque.fill(Qt::white);
    const QImage faded = ImageAdditions::imageWithAlpha(opaque, 0.25f);
    EXPECT_EQ(faded.size(), opaque.size());
    // Alpha 0.25 of 255 is about 64.
    EXPECT_NEAR(qAlpha(faded.pixel(2, 2)), 64, 1);

    EXPECT_EQ(ImageAdditions::fileTypeForFile("a.PNG"), "png");
    EXPECT_EQ(ImageAdditions::fileTypeForFile("a.Jpeg"), "jpeg");
    EXPECT_EQ(ImageAdditions::fileTypeForFile("a.gif"), "gif");
    // A bmp name maps to tiff.
    EXPECT_EQ(ImageAdditions::fileTypeForFile("a.bmp"), "tiff");

    QTemporaryDir dir;
    EXPECT_TRUE(ImageAdditions::writeToFile(opaque, dir.filePath("x.png")));
    EXPECT_EQ(QImage(dir.filePath("x.png")).size(), QSize(4, 4));
    // Writing .tif succeeds only when a tiff writer plugin is present.
    EXPECT_EQ(ImageAdditions::writeToFile(opaque, dir.filePath("x.tif")),
              QImageWriter::supportedImageFormats().contains("tiff"));
}

TEST(ImageAdditions, BlockDrawingRestoresThePainter)
{
    QImage canvas(4, 4, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    painter.setPen(Qt::red);
    QPainter* handed = nullptr;
    // The block gets the same painter and changes its pen and clip. Both must be back to their
    // earlier state afterwards.
    ImageAdditions::drawInContextUsingBlock(painter, [&](QPainter& p) {
        handed = &p;
        p.setPen(Qt::blue);
        p.setClipRect(0, 0, 1, 1);
    });
    EXPECT_EQ(handed, &painter);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
    EXPECT_FALSE(painter.hasClipping());
    ImageAdditions::drawInContextUsingBlock(painter, {}); // an empty block is no call
}

TEST(ImageAdditions, GradientStopsSpreadEvenly)
{
    // n colours are placed at i / (n − 1). A single colour gives no stops.
    const QGradientStops three = ImageAdditions::gradientWithColors({Qt::red, Qt::green, Qt::blue});
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[0], QGradientStop(0.0, QColor(Qt::red)));
    EXPECT_EQ(three[1], QGradientStop(0.5, QColor(Qt::green)));
    EXPECT_EQ(three[2], QGradientStop(1.0, QColor(Qt::blue)));
    EXPECT_TRUE(ImageAdditions::gradientWithColors({Qt::red}).isEmpty());
    EXPECT_EQ(ImageAdditions::gradientWithStartingColorEndingColor(Qt::white, Qt::black),
              QGradientStops({{0.0, QColor(Qt::white)}, {1.0, QColor(Qt::black)}}));
}

// A black-to-white gradient over a 10 by 10 square, red channel at the
// corners: top left, top right, bottom left, bottom right.
TEST(ImageAdditions, GradientRunsAtItsAngleCornerToCorner)
{
    struct Case {
        double angle;
        int corners[4];
    };
    // 0° runs left to right, 90° from bottom to top, −90° from top to bottom, and 45° from the
    // bottom-left to the top-right corner, with the other two corners at mid grey. Corners read 13
    // and 242, not 0 and 255, because pixel centres sit half a pixel in: 0.5 / 10 × 255 ≈ 13.
    const Case cases[] = {
        {0.0, {13, 242, 13, 242}},   {180.0, {242, 13, 242, 13}}, {90.0, {242, 242, 13, 13}},
        {-90.0, {13, 13, 242, 242}}, {45.0, {128, 242, 13, 128}},
    };
    for (const Case& c : cases) {
        QImage canvas(10, 10, QImage::Format_ARGB32);
        canvas.fill(Qt::red);
        {
            QPainter painter(&canvas);
            ImageAdditions::drawGradientInRectAngle(
                painter, ImageAdditions::gradientWithStartingColorEndingColor(Qt::black, Qt::white),
                QRectF(0, 0, 10, 10), c.angle);
        }
        const QPoint corners[4] = {{0, 0}, {9, 0}, {0, 9}, {9, 9}};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(canvas.pixelColor(corners[i]).red(), c.corners[i], 3) << "angle " << c.angle << " corner " << i;
    }
}

TEST(ImageAdditions, BlurSpreadsAPixelAndKeepsItsWeight)
{
    QImage dot(21, 21, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    dot.setPixel(10, 10, qRgba(255, 255, 255, 255));
    // A radius of 0 returns the picture unchanged.
    EXPECT_EQ(ImageAdditions::blurredImage(dot, 0), dot);

    const QImage blurred = ImageAdditions::blurredImage(dot, 4); // deviation 2, reach 6
    EXPECT_NEAR(qAlpha(blurred.pixel(10, 10)), 10, 2); // 255 / (2 pi 4)
    EXPECT_EQ(blurred.pixel(8, 10), blurred.pixel(12, 10));
    EXPECT_EQ(blurred.pixel(10, 8), blurred.pixel(10, 12));
    // Alpha falls off with distance and is symmetric about the dot.
    EXPECT_GT(qAlpha(blurred.pixel(12, 10)), qAlpha(blurred.pixel(14, 10)));
    // x 3 is 7 px from the centre, beyond the reach of 6, so nothing spreads there.
    EXPECT_EQ(qAlpha(blurred.pixel(3, 10)), 0);

    // A block far enough from the edges keeps its weight (up to rounding).
    QImage block(31, 31, QImage::Format_ARGB32_Premultiplied);
    block.fill(Qt::transparent);
    for (int y = 13; y < 18; ++y)
        for (int x = 13; x < 18; ++x)
            block.setPixel(x, y, qRgba(0, 0, 0, 255));
    const QImage spread = ImageAdditions::blurredImage(block, 4);
    int total = 0;
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x)
            total += qAlpha(spread.pixel(x, y));
    // The block sits far enough from the edges that none of the spread is cut off. The total alpha
    // stays within 2 % of 25 × 255.
    EXPECT_NEAR(total, 25 * 255, 25 * 255 / 50);
}

TEST(ImageAdditions, RoundCappedBarSitsInsideItsRectangle)
{
    QImage canvas(40, 11, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setPen(Qt::red);
        // Line width 8 from (7.5, 5.5) to (32.5, 5.5): from x 3.5 to 36.5 with
        // the caps, rows 1.5 to 9.5.
        ImageAdditions::drawRoundCappedBar(painter, QRectF(0, 0, 40, 11));
        // Drawing the bar leaves the caller's pen as it was.
        EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
    }
    for (const QPoint& on : {QPoint(20, 5), QPoint(5, 5), QPoint(34, 5), QPoint(20, 2), QPoint(20, 8)})
        EXPECT_EQ(canvas.pixelColor(on), QColor(Qt::red)) << on.x() << "," << on.y();
    // (4, 2) lies in the cap's corner outside the rounded end, so it stays white.
    for (const QPoint& off : {QPoint(2, 5), QPoint(38, 5), QPoint(20, 0), QPoint(20, 10), QPoint(4, 2)})
        EXPECT_EQ(canvas.pixelColor(off), QColor(Qt::white)) << off.x() << "," << off.y();
}
