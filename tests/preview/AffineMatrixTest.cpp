#include "AffineMatrix2x3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

AffineMatrix2x3 matrix(float a00, float a01, float a02, float a10, float a11, float a12)
{
    AffineMatrix2x3 m;
    m.a00 = a00;
    m.a01 = a01;
    m.a02 = a02;
    m.a10 = a10;
    m.a11 = a11;
    m.a12 = a12;
    return m;
}

void expectNear(const AffineMatrix2x3& got, const AffineMatrix2x3& want)
{
    EXPECT_NEAR(got.a00, want.a00, 1e-5);
    EXPECT_NEAR(got.a01, want.a01, 1e-5);
    EXPECT_NEAR(got.a02, want.a02, 1e-4);
    EXPECT_NEAR(got.a10, want.a10, 1e-5);
    EXPECT_NEAR(got.a11, want.a11, 1e-5);
    EXPECT_NEAR(got.a12, want.a12, 1e-4);
}

} // namespace

TEST(AffineMatrix, RectToRectMapsCornersAndInvertsBack)
{
    struct Case {
        QRectF from, to;
    };
    const Case cases[] = {
        {QRectF(0, 0, 1920, 1080), QRectF(7, 64, 626, 352.125)},
        {QRectF(10, 20, 100, 50), QRectF(-5, 3, 25, 200)},
        {QRectF(0, 0, 1024, 576), QRectF(0, 60, 640, 360)},
    };
    for (const Case& c : cases) {
        const AffineMatrix2x3 m = AffineMatrixFromRectToRect(c.from, c.to);
        EXPECT_EQ(m.a01, 0);
        EXPECT_EQ(m.a10, 0);
        const QRectF mapped = AffineMatrixApplyToRect(m, c.from);
        EXPECT_NEAR(mapped.x(), c.to.x(), 1e-3);
        EXPECT_NEAR(mapped.y(), c.to.y(), 1e-3);
        EXPECT_NEAR(mapped.width(), c.to.width(), 1e-3);
        EXPECT_NEAR(mapped.height(), c.to.height(), 1e-3);

        const QPointF back = AffineMatrixApplyToPoint(AffineMatrixInvert(m), AffineMatrixApplyToPoint(m, {33, 44}));
        EXPECT_NEAR(back.x(), 33, 1e-3);
        EXPECT_NEAR(back.y(), 44, 1e-3);
        expectNear(AffineMatrixMultiply(AffineMatrixInvert(m), m), AffineMatrix2x3::identity());
    }
}

TEST(AffineMatrix, InverseFollowsTheFormulaForAGeneralMatrix)
{
    const AffineMatrix2x3 m = matrix(2, 1, 5, 1, 3, -4); // det 5
    expectNear(AffineMatrixInvert(m), matrix(0.6f, -0.2f, (1 * -4 - 3 * 5) / 5.0f, -0.2f, 0.4f, (5 * 1 - 2 * -4) / 5.0f));
}

// A rectangle mapped by a flipping matrix still has its origin at the
// smaller corner and a positive size.
TEST(AffineMatrix, ApplyToRectNormalisesAFlip)
{
    const QRectF r = AffineMatrixApplyToRect(matrix(-1, 0, 100, 0, -2, 50), QRectF(10, 5, 20, 10));
    EXPECT_EQ(r, QRectF(70, 20, 20, 20));
}

TEST(AffineMatrix, DegenerateInputGivesTheIdentity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(AffineMatrixInvert(matrix(1, 2, 3, 2, 4, 6)), AffineMatrix2x3::identity()); // det 0
    EXPECT_EQ(AffineMatrixInvert(matrix(0, 0, 0, 0, 0, 0)), AffineMatrix2x3::identity());
    EXPECT_EQ(AffineMatrixInvert(matrix(nan, 0, 0, 0, 1, 0)), AffineMatrix2x3::identity());
    EXPECT_EQ(AffineMatrixInvert(matrix(1e-30f, 0, 0, 0, 1e-30f, 0)), AffineMatrix2x3::identity());

    const QRectF good(0, 0, 10, 10);
    for (const QRectF& bad : {QRectF(), QRectF(0, 0, 0, 10), QRectF(0, 0, 10, 0), QRectF(0, 0, inf, 10),
                              QRectF(nan, 0, 10, 10)}) {
        EXPECT_EQ(AffineMatrixFromRectToRect(bad, good), AffineMatrix2x3::identity());
        EXPECT_EQ(AffineMatrixFromRectToRect(good, bad), AffineMatrix2x3::identity());
    }
}

TEST(AffineMatrix, TruncationSaturatesAndTakesNaNAsZero)
{
    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    const struct {
        double in;
        int out;
    } cases[] = {
        {2.9, 2}, {-2.9, -2}, {0.0, 0}, {std::nan(""), 0}, {1e300, max}, {-1e300, min},
        {std::numeric_limits<double>::infinity(), max}, {-std::numeric_limits<double>::infinity(), min},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AffineTruncToInt(c.in), c.out) << c.in;
}
