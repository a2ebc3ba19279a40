// Display matrices read as a mirror and a turn, checked against what the
// matrix itself does to each pixel of a small picture.
#include "MVFrameOrientation.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

struct MatrixCase {
    const char* name;
    int a, b, c, d; // the matrix's linear part, in units of 1.0 (16.16 fixed point in the file)
    int turn;
    bool mirror;
};

// A picture with a distinct colour in every pixel.
QImage numbered(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 40, y * 40, 100));
    return image;
}

class FrameOrientation : public testing::TestWithParam<MatrixCase> {};

TEST_P(FrameOrientation, TurnsThePictureAsTheMatrixMapsIt)
{
    const MatrixCase m = GetParam();
    const int32_t matrix[9] = {m.a * 65536, m.b * 65536, 0, m.c * 65536, m.d * 65536, 0, 0, 0, 1 << 30};
    const MVFrameOrientation orientation = MVFrameOrientation::fromDisplayMatrix(matrix);
    EXPECT_EQ(orientation.turn, m.turn);
    EXPECT_EQ(orientation.mirror, m.mirror);

    // The matrix sends the centre of pixel (x, y) to (a x + c y, b x + d y);
    // the shown picture is where those points land, moved to the origin.
    const int width = 4, height = 3;
    const QImage source = numbered(width, height);
    const QImage shown = orientation.apply(source);
    const bool swaps = m.a == 0;
    ASSERT_EQ(shown.size(), swaps ? QSize(height, width) : QSize(width, height));
    auto landing = [&](double x, double y) {
        return QPointF(m.a * x + m.c * y, m.b * x + m.d * y);
    };
    double minX = 1e9, minY = 1e9;
    for (const QPointF corner : {landing(0, 0), landing(width, 0), landing(0, height), landing(width, height)}) {
        minX = std::min(minX, corner.x());
        minY = std::min(minY, corner.y());
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QPointF to = landing(x + 0.5, y + 0.5) - QPointF(minX, minY);
            EXPECT_EQ(shown.pixel(int(to.x()), int(to.y())), source.pixel(x, y)) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, FrameOrientation,
    testing::Values(MatrixCase{"Upright", 1, 0, 0, 1, 0, false},
                    MatrixCase{"QuarterClockwise", 0, 1, -1, 0, 90, false},
                    MatrixCase{"HalfTurn", -1, 0, 0, -1, 180, false},
                    MatrixCase{"QuarterAnticlockwise", 0, -1, 1, 0, 270, false},
                    MatrixCase{"MirroredLeftRight", -1, 0, 0, 1, 0, true},
                    MatrixCase{"MirroredTopBottom", 1, 0, 0, -1, 180, true},
                    MatrixCase{"Transposed", 0, 1, 1, 0, 270, true},
                    MatrixCase{"AntiTransposed", 0, -1, -1, 0, 90, true}),
    [](const testing::TestParamInfo<MatrixCase>& info) { return std::string(info.param.name); });

TEST(FrameOrientationWithoutMatrix, IsUpright)
{
    EXPECT_TRUE(MVFrameOrientation::fromDisplayMatrix(nullptr).isUpright());
}

} // namespace
