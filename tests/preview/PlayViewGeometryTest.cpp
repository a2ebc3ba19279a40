/*
 * Checks the pure geometry behind the play view and its crop units, table by table, with
 * SCOPED_TRACE or a streamed name pointing at the failing row. fitPicture turns a frame size,
 * display ratio, mode, crop and drawing area into a Fit. The Fit holds the part of the image to
 * sample as fractions, the raster rectangle in view pixels with y upward, and a zoom.
 * targetInWidget, sourceInImage and drawnPictureSize then read that Fit. PlayerCropUnits moves
 * crop rectangles between source pixels and displayed pixels through the sample aspect ratio.
 */
#include "PlayViewGeometry.h"
#include "PlayerCropUnits.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// One fitPicture call and the Fit it must give. The tex fields are fractions of the image, with
// texY counted from the bottom. rasPosY is the raster's top edge in y-up view pixels, so the
// picture spans rasPosY - rasHeight up to rasPosY. mode is 0 in the preview rows and 1 in the edit
// rows.
struct FitCase {
    const char* name;
    int w, h;
    MVRatio dar;
    int mode;
    QRectF crop;
    QSizeF draw;
    double texX, texY, texWidth, texHeight;
    int rasPosX, rasPosY, rasWidth, rasHeight;
    double zoom;
};

} // namespace

TEST(PlayViewGeometry, FittingInBothModes)
{
    // Full HD in a 640-wide view is limited by its width: 1080 * 640 / 1920 = 360 high. Centred in
    // 480, that leaves 60 below, so the top is at 420.
    const double third = 640.0 / 1920;
    // The edit rows draw into 626 x 466 and sit 7 further in. 1080 * 626 / 1920 = 352.1 gives 352
    // rows, (466 - 352) / 2 + 7 = 64 below, the top at 416 and x at 7.
    const double editZoom = 626.0 / 1920;
    // Anamorphic PAL shows at 1024 x 576, so its zoom is 640 / 1024 = 0.625. The tall 480 x 640
    // frame is limited by its height, at 480 / 640 = 0.75, giving 360 wide centred at x 140. The
    // top-left quarter crop {0, 540, 960, 540} gives texY 540 / 1080 = 0.5, so the crop's y counts
    // from the bottom too; its zoom is 640 / 960 and its height 540 * 2 / 3 = 360.
    const FitCase cases[] = {
        {"full hd, preview", 1920, 1080, {0, 1}, 0, {}, {640, 480}, 0, 0, 1, 1, 0, 420, 640, 360, third},
        {"full hd, edit", 1920, 1080, {0, 1}, 1, {}, {626, 466}, 0, 0, 1, 1, 7, 416, 626, 352, editZoom},
        {"anamorphic pal, preview", 720, 576, {16, 9}, 0, {}, {640, 480}, 0, 0, 1, 1, 0, 420, 640, 360, 0.625},
        {"anamorphic pal, edit", 720, 576, {16, 9}, 1, {}, {626, 466}, 0, 0, 1, 1, 7, 416, 626, 352, 626.0 / 1024},
        {"tall picture, preview", 480, 640, {0, 0}, 0, {}, {640, 480}, 0, 0, 1, 1, 140, 480, 360, 480, 0.75},
        // The preview shows only the cropped part, filling the view.
        {"cropped to 4:3, preview", 1920, 1080, {0, 1}, 0, {240, 0, 1440, 1080}, {640, 480},
         0.125, 0, 0.75, 1, 0, 480, 640, 480, 480.0 / 1080},
        {"cropped top-left quarter, preview", 1920, 1080, {0, 1}, 0, {0, 540, 960, 540}, {640, 480},
         0, 0.5, 0.5, 0.5, 0, 420, 640, 360, 640.0 / 960},
        // Edit mode always shows the whole frame.
        {"cropped, edit", 1920, 1080, {0, 1}, 1, {240, 0, 1440, 1080}, {626, 466}, 0, 0, 1, 1, 7, 416, 626, 352,
         editZoom},
        // A crop without a size is no crop.
        {"zero-width crop, preview", 1920, 1080, {0, 1}, 0, {240, 0, 0, 1080}, {640, 480}, 0, 0, 1, 1, 0, 420, 640,
         360, third},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fit = PlayViewGeometry::fitPicture(c.w, c.h, c.dar, c.mode, c.crop, c.draw);
        // ASSERT rather than EXPECT, so an empty result is never dereferenced by the checks below.
        ASSERT_TRUE(fit);
        EXPECT_DOUBLE_EQ(fit->texX, c.texX);
        EXPECT_DOUBLE_EQ(fit->texY, c.texY);
        EXPECT_DOUBLE_EQ(fit->texWidth, c.texWidth);
        EXPECT_DOUBLE_EQ(fit->texHeight, c.texHeight);
        EXPECT_EQ(fit->rasPosX, c.rasPosX);
        EXPECT_EQ(fit->rasPosY, c.rasPosY);
        EXPECT_EQ(fit->rasWidth, c.rasWidth);
        EXPECT_EQ(fit->rasHeight, c.rasHeight);
        // The zoom is compared at float precision only.
        EXPECT_FLOAT_EQ(fit->fZoomValue, float(c.zoom));
    }
    // A frame with no width, or with a negative height, yields no Fit in either mode.
    EXPECT_FALSE(PlayViewGeometry::fitPicture(0, 1080, {0, 1}, 0, {}, {640, 480}));
    EXPECT_FALSE(PlayViewGeometry::fitPicture(1920, -1, {0, 1}, 1, {}, {640, 480}));
}

TEST(PlayViewGeometry, DisplaySizeAndFittedCropRectangles)
{
    // A 16:9 display ratio on 576 rows gives 576 * 16 / 9 = 1024 wide. The ratios {0, 1} and {64,
    // 0} leave the frame size as it is.
    EXPECT_EQ(PlayViewGeometry::origenImgSize(720, 576, {16, 9}), QSizeF(1024, 576));
    EXPECT_EQ(PlayViewGeometry::origenImgSize(1920, 1080, {0, 1}), QSizeF(1920, 1080));
    EXPECT_EQ(PlayViewGeometry::origenImgSize(640, 480, {64, 0}), QSizeF(640, 480));

    // Expected fittedCropRect for each crop type and picture. Type 1 gives the centred 4:3 part
    // here: 1080 * 4 / 3 = 1440 wide at x (1920 - 1440) / 2 = 240, or 768 wide at x 128 on 1024 x
    // 576. Type 2 gives the centred 16:9 band: 1440 * 9 / 16 = 810 high at y 135. It is the whole
    // picture when that already is 16:9, and at least 1 high on a 1 x 1 picture. Type 3 is the
    // whole picture; type 0 and an empty picture give a null rectangle.
    const struct {
        int type;
        QSizeF picture;
        QRectF rect;
    } cases[] = {
        {1, {1920, 1080}, {240, 0, 1440, 1080}},
        {2, {1440, 1080}, {0, 135, 1440, 810}},
        {2, {1920, 1080}, {0, 0, 1920, 1080}},
        {1, {1024, 576}, {128, 0, 768, 576}},
        {3, {1024, 576}, {0, 0, 1024, 576}},
        {0, {1024, 576}, {}},
        {2, {1, 1}, {0, 0, 1, 1}}, // never 0 high
        {1, {0, 0}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlayViewGeometry::fittedCropRect(c.type, c.picture), c.rect) << c.type << " " << c.picture.width();
}

TEST(PlayViewGeometry, QuadLandsInWidgetRowsAndCutsTheImage)
{
    PlayViewGeometry::Fit fit;
    fit.rasPosX = 0;
    fit.rasPosY = 420;
    fit.rasWidth = 640;
    fit.rasHeight = 360;
    // From view y 420 down to 60: widget rows 60 to 420.
    EXPECT_EQ(PlayViewGeometry::targetInWidget(fit, 480), QRectF(0, 60, 640, 360));
    fit.texX = 0.25;
    fit.texY = 0.5; // from the bottom: the upper half of the image
    fit.texWidth = 0.5;
    fit.texHeight = 0.5;
    EXPECT_EQ(PlayViewGeometry::sourceInImage(fit, QSizeF(200, 100)), QRectF(50, 0, 100, 50));
}

// displayedFromSource scales x and width by sar.num / sar.den and flips y over pixHeight. In the
// 16:9 row that gives 90 * 16 / 9 = 160, 360 * 16 / 9 = 640 and y 480 - 30 - 400 = 50.
// sourceFromDisplayed divides x and width back but does not flip y, so the check expects the
// source rectangle with y already counted from the bottom. A {0, 0} ratio behaves as square.
TEST(PlayerCropUnits, SourceAndDisplayedPixelsConvertByTheSampleAspectRatio)
{
    const struct {
        const char* name;
        QRectF source; // top-left origin
        MVRatio sar;
        int pixWidth, pixHeight;
        QRectF shown; // bottom-left origin
    } cases[] = {
        {"square pixels flip y only", {10, 20, 100, 50}, {1, 1}, 640, 480, {10, 410, 100, 50}},
        {"no ratio is square", {10, 20, 100, 50}, {0, 0}, 640, 480, {10, 410, 100, 50}},
        {"twice as wide", {160, 0, 160, 240}, {2, 1}, 320, 240, {320, 0, 320, 240}},
        {"16:9 pixels", {90, 30, 360, 400}, {16, 9}, 640, 480, {160, 50, 640, 400}},
        {"narrow pixels", {100, 0, 200, 100}, {1, 2}, 640, 100, {50, 0, 100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlayerCropUnits::displayedFromSource(c.source, c.sar, c.pixHeight), c.shown);
        const QRectF back = PlayerCropUnits::sourceFromDisplayed(c.shown, c.sar, c.pixWidth);
        EXPECT_EQ(back, QRectF(c.source.x(), c.pixHeight - c.source.y() - c.source.height(), c.source.width(),
                               c.source.height()));
    }
}

// Whatever whole source pixels the item keeps come back the same after the
// view has held them in its own truncated pixels.
TEST(PlayerCropUnits, WholeSourcePixelsSurviveTheRoundTrip)
{
    // After the displayed rectangle is cut to whole pixels, wide pixels (num >= den) give back the
    // exact source x and width. y comes back as 100 - 5 - 20 = 75, because the return trip does
    // not flip. The width of 1000 keeps every rectangle well clear of the right edge.
    for (const MVRatio sar : {MVRatio{16, 9}, MVRatio{4, 3}, MVRatio{64, 45}, MVRatio{8, 9}, MVRatio{2, 1}}) {
        for (int x = 0; x < 200; x += 7) {
            const QRectF source(x, 5, 33 + x % 11, 20);
            const QRectF shown = PlayerCropUnits::displayedFromSource(source, sar, 100);
            const QRectF kept(int(shown.x()), int(shown.y()), int(shown.width()), int(shown.height()));
            const QRectF back = PlayerCropUnits::sourceFromDisplayed(kept, sar, 1000);
            if (sar.num >= sar.den) {
                EXPECT_EQ(back, QRectF(x, 75, source.width(), 20)) << sar.num << ":" << sar.den << " x " << x;
            } else {
                // Narrow pixels: a displayed pixel spans more than one source pixel.
                EXPECT_NEAR(back.x(), x, 1.0);
                EXPECT_NEAR(back.width(), source.width(), 2.0);
            }
        }
    }
}

TEST(PlayerCropUnits, NoSizeIsNoCropAndTheWidthStaysInside)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A null rectangle, a zero or negative width or height, and a NaN coordinate each map to a
    // null rectangle in both directions.
    for (const QRectF& none : {QRectF(), QRectF(10, 20, 0, 50), QRectF(10, 20, 100, -1), QRectF(10, 20, -5, 50),
                               QRectF(nan, 0, 10, 10)}) {
        EXPECT_TRUE(PlayerCropUnits::displayedFromSource(none, {16, 9}, 480).isNull());
        EXPECT_TRUE(PlayerCropUnits::sourceFromDisplayed(none, {16, 9}, 640).isNull());
    }
    // The displayed picture of 640 pixels at 16:9 is 1137.8 wide.
    EXPECT_EQ(PlayerCropUnits::sourceFromDisplayed(QRectF(1000, 0, 137, 480), {16, 9}, 640), QRectF(563, 0, 77, 480));
    EXPECT_EQ(PlayerCropUnits::sourceFromDisplayed(QRectF(1137, 0, 1, 480), {16, 9}, 640), QRectF(639, 0, 1, 480));
    EXPECT_EQ(PlayerCropUnits::sourceFromDisplayed(QRectF(0, 0, 1, 480), {16, 9}, 640), QRectF(0, 0, 1, 480));
}

// The size the whole frame is drawn at, which the player scales pictures to:
// the part shown fills the quad, so a crop asks for a larger whole.
TEST(PlayViewGeometry, DrawnPictureSizeIsTheWholeFrameAtTheQuadsScale)
{
    // boundsHeight and dpr go straight to drawnPictureSize; in these rows only dpr changes the
    // result.
    struct Case {
        const char* name;
        int w, h;
        MVRatio dar;
        int mode;
        QRectF crop;
        QSizeF draw;
        double boundsHeight;
        double dpr;
        QSize expected;
    };
    // Without a crop, the expected size is the raster size times dpr: 640 x 360, or 1280 x 720 at
    // 2. With the top-left quarter shown at zoom 640 / 960, the whole 1920 x 1080 frame at that
    // zoom is 1280 x 720.
    const Case cases[] = {
        {"full hd, preview", 1920, 1080, {0, 1}, 0, {}, {640, 480}, 480, 1, {640, 360}},
        {"full hd, preview, twice as dense a screen", 1920, 1080, {0, 1}, 0, {}, {640, 480}, 480, 2, {1280, 720}},
        {"full hd, edit", 1920, 1080, {0, 1}, 1, {}, {626, 466}, 480, 1, {626, 352}},
        {"anamorphic pal, preview", 720, 576, {16, 9}, 0, {}, {640, 480}, 480, 1, {640, 360}},
        {"cropped top-left quarter, preview", 1920, 1080, {0, 1}, 0, {0, 540, 960, 540}, {640, 480}, 480, 1,
         {1280, 720}},
    };
    for (const Case& c : cases) {
        const auto fit = PlayViewGeometry::fitPicture(c.w, c.h, c.dar, c.mode, c.crop, c.draw);
        ASSERT_TRUE(fit) << c.name;
        EXPECT_EQ(PlayViewGeometry::drawnPictureSize(*fit, c.boundsHeight, c.dpr), c.expected) << c.name;
    }
    // A default Fit gives an empty size.
    EXPECT_TRUE(PlayViewGeometry::drawnPictureSize(PlayViewGeometry::Fit{}, 480, 1).isEmpty());
}
