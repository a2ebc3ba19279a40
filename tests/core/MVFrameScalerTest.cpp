#include "MVFrameScaler.h"

#include <gtest/gtest.h>

// Pictures are scaled down to the drawn size, per side, never up, turned
// pictures against the turned box, and only when that drops most pixels.
TEST(MVFrameScaler, ScaledSizeFitsTheBoxNeverUp)
{
    struct Case {
        const char* name;
        QSize stored, box;
        MVFrameOrientation orientation;
        QSize expected;
    };
    const Case cases[] = {
        {"no box: its own size", {1920, 1080}, {}, {}, {1920, 1080}},
        {"drawn at a third", {1920, 1080}, {640, 360}, {}, {640, 360}},
        {"drawn larger: never up", {1920, 1080}, {3840, 2160}, {}, {1920, 1080}},
        {"drawn at two thirds: whole, the direct path is cheaper", {1920, 1080}, {1280, 720}, {}, {1920, 1080}},
        {"drawn at half: a quarter of the pixels", {1920, 1080}, {960, 540}, {}, {960, 540}},
        {"anamorphic box, per side", {720, 576}, {320, 180}, {}, {320, 180}},
        {"quarter turn: the box turned too", {1080, 1920}, {640, 360}, {90, false}, {360, 640}},
        {"4k drawn small", {3840, 2160}, {640, 360}, {}, {640, 360}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MVFrameScaler::scaledSize(c.stored, c.box, c.orientation), c.expected) << c.name;
}
