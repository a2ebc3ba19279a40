#pragma once

#include <QPointF>
#include <QRectF>

// A 2x3 affine matrix in single precision: it maps (x, y) to
// (a00*x + a01*y + a02, a10*x + a11*y + a12). The crop overlay maps between
// image pixels and view points with it.
struct AffineMatrix2x3 {
    float a00 = 1, a01 = 0, a02 = 0;
    float a10 = 0, a11 = 1, a12 = 0;

    static AffineMatrix2x3 identity() { return {}; }
    bool operator==(const AffineMatrix2x3&) const = default;
};

// The inverse; a matrix that has none (determinant 0 or not finite) gives
// the identity, so that no caller ever maps through infinities.
AffineMatrix2x3 AffineMatrixInvert(const AffineMatrix2x3& m);

// Scales and moves r1 onto r2, no rotation and no flip. An empty or
// non-finite r1 or r2 gives the identity.
AffineMatrix2x3 AffineMatrixFromRectToRect(const QRectF& r1, const QRectF& r2);

// The product: `second` is applied first, then `first`.
AffineMatrix2x3 AffineMatrixMultiply(const AffineMatrix2x3& first, const AffineMatrix2x3& second);

QPointF AffineMatrixApplyToPoint(const AffineMatrix2x3& m, const QPointF& p);

// Maps the corners (x, y) and (x + width, y + height), each rounded to single
// precision; the result's origin is the smaller coordinate on each axis and
// its size the absolute difference (right for matrices without rotation).
QRectF AffineMatrixApplyToRect(const AffineMatrix2x3& m, const QRectF& r);

// Truncates toward zero into an int, saturating at the int range; NaN gives 0.
int AffineTruncToInt(double value);
