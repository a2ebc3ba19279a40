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
        ImageAdditions::drawInRectWithContentStretch(painter, source, QRectF(0, 0, 30, 20), QRectF(3, 3, 3, 3));
    }
    // Corners at their own size.
    EXPECT_EQ(canvas.pixel(1, 1), source.pixel(1, 1));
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
    EXPECT_NEAR(qAlpha(faded.pixel(2, 2)), 64, 1);

    EXPECT_EQ(ImageAdditions::fileTypeForFile("a.PNG"), "png");
    EXPECT_EQ(ImageAdditions::fileTypeForFile("a.Jpeg"), "jpeg");
    EXPECT_EQ(ImageAdditions::fileTypeForFile("a.gif"), "gif");
    EXPECT_EQ(ImageAdditions::fileTypeForFile("a.bmp"), "tiff");

    QTemporaryDir dir;
    EXPECT_TRUE(ImageAdditions::writeToFile(opaque, dir.filePath("x.png")));
    EXPECT_EQ(QImage(dir.filePath("x.png")).size(), QSize(4, 4));
    EXPECT_EQ(ImageAdditions::writeToFile(opaque, dir.filePath("x.tif")),
              QImageWriter::supportedImageFormats().contains("tiff"));
}
