/*
 * Tests GlobalFun's overlay composer, getOverlayImgWithSize, and its layout helpers by reading
 * back the pixels it draws. opaqueBounds finds where anything was drawn. textMark fixes a 400 by
 * 300 text overlay, so that only position, opacity, background and destination change between
 * calls. overGrey composites an overlay onto an opaque mid-grey frame, so that blending can be
 * measured. Placement helpers work in bottom-left coordinates, while the checks read rows
 * top-down. The file also checks the encoder by file type and composition on a worker thread.
 */
#include "GlobalFun.h"
#include "WaterMarkOverlay.h"

#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

#include <thread>

namespace {

// The smallest rectangle (top-left origin) holding every pixel with alpha.
QRect opaqueBounds(const QImage& image)
{
    // A null QRect united with a 1 by 1 rect becomes that rect, so the box grows from nothing. An
    // image with no alpha anywhere returns an empty rect, which the tests assert against.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Argument order: canvas, kind (0 draws text), text, text colour, background, font pixel size,
// picture, opacity, position, destination. With the default empty destination the result still has
// the canvas size, as the test below asserts.
QImage textMark(int position, double opacity, const QColor& bg, QSizeF dest = QSizeF())
{
    return GlobalFun::getOverlayImgWithSize(QSizeF(400, 300), 0, "Wm", Qt::white, bg, 40, QImage(),
                                            opacity, position, dest);
}

// The overlay laid over an opaque grey frame, as ffmpeg's overlay does.
QImage overGrey(const QImage& overlay)
{
    // QPainter's default SourceOver mode blends the overlay by its alpha. For example, black at
    // alpha 204 over grey 128 leaves 128 × 0.2 ≈ 26.
    QImage frame(overlay.size(), QImage::Format_ARGB32);
    frame.fill(QColor(128, 128, 128));
    QPainter painter(&frame);
    painter.drawImage(0, 0, overlay);
    return frame;
}

// Each edge is compared on its own, so the tolerance applies per side rather than to the area;
// what labels the failure.
void expectNear(const QRect& got, const QRect& want, int tolerance, const char* what)
{
    EXPECT_NEAR(got.left(), want.left(), tolerance) << what;
    EXPECT_NEAR(got.top(), want.top(), tolerance) << what;
    EXPECT_NEAR(got.right(), want.right(), tolerance) << what;
    EXPECT_NEAR(got.bottom(), want.bottom(), tolerance) << what;
}

} // namespace

TEST(GlobalFunImage, TextWatermarkStandsWhereItsPositionSays)
{
    // Position codes read in image terms: 0 top left, 1 top right, 2 centre, 3 bottom left, 4
    // bottom right.
    for (int position = 0; position <= 4; ++position) {
        SCOPED_TRACE(position);
        const QImage mark = textMark(position, 1.0, Qt::black);
        ASSERT_EQ(mark.size(), QSize(400, 300));
        const QRect box = opaqueBounds(mark);
        ASSERT_FALSE(box.isEmpty());
        // The box is at least as tall as the 40 pixel font, so the size is not taken in points.
        EXPECT_GE(box.height(), 40) << "the font size is in pixels";
        EXPECT_LT(box.width(), 200);
        const bool left = position == 0 || position == 3;
        const bool right = position == 1 || position == 4;
        const bool top = position == 0 || position == 1;
        const bool bottom = position == 3 || position == 4;
        if (left) {
            // The margin is 10 px on every side.
            EXPECT_NEAR(box.left(), 10, 1);
        }
        if (right) {
            // QRect::right() is inclusive, so a 10 px margin on a 400 wide canvas ends at 400 − 10
            // − 1 = 389.
            EXPECT_NEAR(box.right(), 389, 1);
        }
        if (top) {
            EXPECT_NEAR(box.top(), 10, 1);
        }
        if (bottom) {
            // Likewise 300 − 10 − 1 = 289 for the bottom row.
            EXPECT_NEAR(box.bottom(), 289, 1);
        }
        if (position == 2) {
            EXPECT_NEAR(box.center().x(), 200, 2);
            EXPECT_NEAR(box.center().y(), 150, 2);
        }
        // White glyph pixels lie inside the black box.
        int white = 0;
        // Counting bright pixels inside the box shows that glyphs were drawn, not only the black
        // background.
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                white += qRed(mark.pixel(x, y)) > 200 ? 1 : 0;
        EXPECT_GT(white, 50);
    }
    // An unknown position code places the mark at the origin (bottom left).
    const QRect box = opaqueBounds(textMark(9, 1.0, Qt::black));
    EXPECT_EQ(box.left(), 0);
    EXPECT_NEAR(box.bottom(), 299, 1);
}

// The overlay drawn straight at a quarter of the canvas (as the preview
// draws it) has the layout of the one composed at full size (as the
// conversion gets it), scaled: same place, same size, for text and pictures.
TEST(GlobalFunImage, OverlayDrawnSmallKeepsTheFullSizeLayout)
{
    // 480 by 270 is a quarter of 1920 by 1080 on each axis. The small bounds are scaled by 4 and
    // compared within 4 px, one small pixel.
    const QSizeF canvas(1920, 1080);
    QImage picture(300, 120, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int kind : {0, 1})
        for (int position = 0; position <= 4; ++position) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " position " + std::to_string(position));
            // The same values are read back by field name for the full-size call, so both paths
            // get identical inputs.
            const WaterMarkOverlay mark{kind, "VELMO", Qt::white, Qt::black, 96, picture, 1.0, position};
            const QImage full = GlobalFun::getOverlayImgWithSize(canvas, kind, mark.waterMarkText, mark.txtColor,
                                                                 mark.txtBgColor, mark.fontPixelSize, mark.wmImage,
                                                                 1.0, position, canvas);
            // imageAt lays out on the full canvas but draws directly at the requested size.
            const QImage small = mark.imageAt(canvas, QSize(480, 270));
            ASSERT_EQ(small.size(), QSize(480, 270));
            const QRect want = opaqueBounds(full);
            const QRect got = opaqueBounds(small);
            ASSERT_FALSE(got.isEmpty());
            expectNear(QRect(got.x() * 4, got.y() * 4, got.width() * 4, got.height() * 4), want, 4, "scaled back");
        }
}

TEST(GlobalFunImage, TextWithoutBackgroundHasNoBox)
{
    // An invalid QColor as the background means no box is drawn. Any fully opaque dark pixel would
    // mean a box, and the loop counts exactly those.
    const QImage mark = textMark(0, 1.0, QColor());
    ASSERT_FALSE(mark.isNull());
    int opaqueDark = 0;
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x) {
            const QRgb p = mark.pixel(x, y);
            opaqueDark += (qAlpha(p) == 255 && qRed(p) < 50) ? 1 : 0;
        }
    EXPECT_EQ(opaqueDark, 0);
    const QRect box = opaqueBounds(mark);
    // Without a box the bounds hug the text inside the 10 px margin.
    EXPECT_GE(box.left(), 10);
    EXPECT_GE(box.top(), 10);
    EXPECT_LT(box.right(), 200);
}

TEST(GlobalFunImage, OpacityBlendsTextAndBox)
{
    const QImage mark = textMark(2, 0.8, Qt::black);
    const QImage frame = overGrey(mark);
    const QRect box = opaqueBounds(mark);
    ASSERT_FALSE(box.isEmpty());
    // Outside the mark the frame is untouched.
    EXPECT_EQ(qRed(frame.pixel(2, 2)), 128);
    // Box only: 20 % of the grey shows through the black.
    EXPECT_NEAR(qRed(frame.pixel(box.left() + 1, box.bottom() - 1)), 26, 2);
    // Opacity 0.8 gives box alpha 0.8 × 255 = 204.
    EXPECT_NEAR(qAlpha(mark.pixel(box.left() + 1, box.bottom() - 1)), 204, 2);
    // Full glyph pixels: 80 % white over what the box left.
    int brightest = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            brightest = std::max(brightest, qRed(frame.pixel(x, y)));
    // The brightest glyph pixel is 0.8 × 255 + 0.2 × 26 ≈ 209: white at 80 % over what the box
    // left.
    EXPECT_NEAR(brightest, 209, 3);
    // The text colour's own alpha is not used.
    const QImage clear = GlobalFun::getOverlayImgWithSize(QSizeF(400, 300), 0, "Wm", QColor(255, 255, 255, 0),
                                                          QColor(), 40, QImage(), 1.0, 2, QSizeF());
    // Text with alpha 0 still draws at opacity 1, so only the opacity argument sets transparency.
    EXPECT_FALSE(opaqueBounds(clear).isEmpty());
}

TEST(GlobalFunImage, PictureWatermarkIsScaledAndPlaced)
{
    // A 100 by 50 picture fits the canvas, so it stays unscaled. At position 4 it sits at (400 −
    // 10 − 100, 300 − 10 − 50) = (290, 240).
    QImage red(100, 50, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QImage small = GlobalFun::getOverlayImgWithSize(QSizeF(400, 300), 1, QString(), Qt::white, Qt::black,
                                                          40, red, 1.0, 4, QSizeF(400, 300));
    expectNear(opaqueBounds(small), QRect(290, 240, 100, 50), 1, "bottom right at its own size");
    // (340, 265) is the centre of the placed picture, which is exactly red at opacity 1.
    EXPECT_EQ(small.pixel(340, 265), QColor(Qt::red).rgba());

    // 800 by 200 exceeds the 380 by 280 area inside the margins. It is scaled by 380 / 800 to 380
    // by 95 and placed top left at (10, 10). Opacity 0.5 gives alpha ≈ 128.
    QImage wide(800, 200, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    const QImage fitted = GlobalFun::getOverlayImgWithSize(QSizeF(400, 300), 1, QString(), Qt::white, Qt::black,
                                                           40, wide, 0.5, 0, QSizeF());
    expectNear(opaqueBounds(fitted), QRect(10, 10, 380, 95), 1, "shrunk to the frame less the margins");
    EXPECT_NEAR(qAlpha(fitted.pixel(200, 50)), 128, 2);

    // Laid out on the display size, delivered at the frame size.
    const QImage anamorphic = GlobalFun::getOverlayImgWithSize(QSizeF(400, 300), 1, QString(), Qt::white,
                                                               Qt::black, 40, red, 1.0, 4, QSizeF(200, 300));
    // Layout runs on 400 by 300, then the result is scaled to 200 by 300. So x and width halve
    // (290 → 145, 100 → 50) and y stays 240.
    ASSERT_EQ(anamorphic.size(), QSize(200, 300));
    expectNear(opaqueBounds(anamorphic), QRect(145, 240, 50, 50), 1, "scaled to the destination");
}

TEST(GlobalFunImage, NothingToDrawGivesNoPicture)
{
    QImage pic(10, 10, QImage::Format_ARGB32);
    pic.fill(Qt::green);
    const QSizeF s(100, 100);
    // Each of these four calls has nothing to draw and returns a null image: empty text for kind
    // 0, a null picture for kind 1, unknown kind 2, and an empty canvas.
    EXPECT_TRUE(GlobalFun::getOverlayImgWithSize(s, 0, "", Qt::white, Qt::black, 40, pic, 1, 0, s).isNull());
    EXPECT_TRUE(GlobalFun::getOverlayImgWithSize(s, 1, "text", Qt::white, Qt::black, 40, QImage(), 1, 0, s).isNull());
    EXPECT_TRUE(GlobalFun::getOverlayImgWithSize(s, 2, "text", Qt::white, Qt::black, 40, pic, 1, 0, s).isNull());
    EXPECT_TRUE(GlobalFun::getOverlayImgWithSize(QSizeF(), 0, "t", Qt::white, Qt::black, 40, pic, 1, 0, s).isNull());
}

TEST(GlobalFunImage, FittingAndPlacementInBottomLeftCoordinates)
{
    // The -1 sentinel shows whether the rate was written.
    double rate = -1;
    EXPECT_EQ(GlobalFun::getSizeWithOriginMax(QSizeF(50, 20), QSizeF(100, 100), &rate), QSizeF(50, 20));
    EXPECT_EQ(rate, -1) << "nothing written when it fits";
    // 400 by 100 into 200 by 200 is divided by the larger ratio, 400 / 200 = 2, giving 200 by 50.
    // The rate reports that divisor.
    EXPECT_EQ(GlobalFun::getSizeWithOriginMax(QSizeF(400, 100), QSizeF(200, 200), &rate), QSizeF(200, 50));
    EXPECT_EQ(rate, 2.0);
    const QSizeF frame(400, 300), overlay(100, 50);
    // In bottom-left coordinates, top-left placement has y = 300 − 10 − 50 = 240, bottom-left
    // placement has y = 10, and the unknown code 7 falls to the origin.
    EXPECT_EQ(GlobalFun::getFrameWithBkgSizeOverlaySizePosition(frame, overlay, 0), QRectF(10, 240, 100, 50));
    EXPECT_EQ(GlobalFun::getFrameWithBkgSizeOverlaySizePosition(frame, overlay, 3), QRectF(10, 10, 100, 50));
    EXPECT_EQ(GlobalFun::getFrameWithBkgSizeOverlaySizePosition(frame, overlay, 7), QRectF(0, 0, 100, 50));
}

TEST(GlobalFunImage, EncodingByFileType)
{
    // The odd 33 by 21 size and the one red corner pixel catch row or size mix-ups in the round
    // trip.
    QImage image(33, 21, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));

    for (const char* ext : {"png", "PNG"}) {
        const QByteArray data = GlobalFun::imageDataRepresentationOfType(image, ext);
        // PNG is lossless, so pixels must come back exactly. JPEG below is lossy and is checked
        // within 8.
        const QImage back = QImage::fromData(data, "PNG");
        ASSERT_EQ(back.size(), image.size()) << ext;
        EXPECT_EQ(back.pixel(0, 0), image.pixel(0, 0));
        EXPECT_EQ(back.pixel(20, 10), image.pixel(20, 10));
    }
    for (const char* ext : {"jpg", "jpeg", "JPG", "JPEG"}) {
        const QByteArray data = GlobalFun::imageDataRepresentationOfType(image, ext);
        const QImage back = QImage::fromData(data, "JPEG");
        ASSERT_EQ(back.size(), image.size()) << ext;
        EXPECT_NEAR(qGreen(back.pixel(20, 10)), 200, 8);
    }
    EXPECT_EQ(QImage::fromData(GlobalFun::imageDataRepresentationOfType(image, "bmp"), "BMP").size(), image.size());
    // Only all-lower or all-upper case names are accepted. A mixed-case name, a leading dot, an
    // empty name or an unhandled type gives empty data.
    for (const char* ext : {"Png", "webp", "", "jPg", ".png"})
        EXPECT_TRUE(GlobalFun::imageDataRepresentationOfType(image, ext).isEmpty()) << ext;
    // Types that this Qt cannot write give nothing rather than a wrong type.
    const auto writable = QImageWriter::supportedImageFormats();
    // Whether gif and tiff encode depends on the writer plugins present, so the expectation
    // follows QImageWriter's list.
    EXPECT_EQ(GlobalFun::imageDataRepresentationOfType(image, "gif").isEmpty(), !writable.contains("gif"));
    EXPECT_EQ(GlobalFun::imageDataRepresentationOfType(image, "tiff").isEmpty(), !writable.contains("tiff"));
    EXPECT_TRUE(GlobalFun::imageDataRepresentationOfType(QImage(), "png").isEmpty());
}

TEST(GlobalFunImage, ComposesOffTheGuiThread)
{
    const QImage here = textMark(1, 0.8, Qt::black);
    QImage there;
    // The identical call on a std::thread must give the same size and bounds, so composing needs
    // no GUI thread.
    std::thread worker([&] { there = textMark(1, 0.8, Qt::black); });
    worker.join();
    ASSERT_EQ(there.size(), here.size());
    EXPECT_EQ(opaqueBounds(there), opaqueBounds(here));
}
