/*
 * Works on 2x3 affine transforms in floats: a00, a01, a10 and a11 are the linear part and a02, a12
 * the translation, as AffineMatrixApplyToPoint uses them. Inverting and rect-to-rect return the
 * identity instead of a degenerate or non-finite result; multiplying does no check.
 */
#include "AffineMatrix2x3.h"

#include <cmath>
#include <limits>

namespace {

bool finite(const AffineMatrix2x3& m)
{
    return std::isfinite(m.a00) && std::isfinite(m.a01) && std::isfinite(m.a02) && std::isfinite(m.a10)
        && std::isfinite(m.a11) && std::isfinite(m.a12);
}

bool usable(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height())
        && r.width() != 0 && r.height() != 0;
}

} // namespace

AffineMatrix2x3 AffineMatrixInvert(const AffineMatrix2x3& m)
{
    // A zero or non-finite determinant has no inverse; the identity returned cannot be told from a
    // real one.
    const float det = m.a00 * m.a11 - m.a01 * m.a10;
    if (det == 0 || !std::isfinite(det))
        return AffineMatrix2x3::identity();
    AffineMatrix2x3 r;
    r.a00 = m.a11 / det;
    r.a01 = -m.a01 / det;
    r.a02 = (m.a01 * m.a12 - m.a11 * m.a02) / det;
    r.a10 = -m.a10 / det;
    r.a11 = m.a00 / det;
    r.a12 = (m.a02 * m.a10 - m.a00 * m.a12) / det;
    return finite(r) ? r : AffineMatrix2x3::identity();
}

AffineMatrix2x3 AffineMatrixFromRectToRect(const QRectF& r1, const QRectF& r2)
{
    if (!usable(r1) || !usable(r2))
        return AffineMatrix2x3::identity();
    // E.g. r1 (0,0,100,50) to r2 (10,20,200,100): sx 2, sy 2, a02 10, a12 20, so (100,50) maps to
    // (210,120).
    const double sx = r2.width() / r1.width();
    const double sy = r2.height() / r1.height();
    AffineMatrix2x3 m;
    m.a00 = float(sx);
    m.a01 = 0;
    m.a02 = float(r2.x() - sx * r1.x());
    m.a10 = 0;
    m.a11 = float(sy);
    m.a12 = float(r2.y() - sy * r1.y());
    return finite(m) ? m : AffineMatrix2x3::identity();
}

AffineMatrix2x3 AffineMatrixMultiply(const AffineMatrix2x3& a, const AffineMatrix2x3& b)
{
    AffineMatrix2x3 m;
    m.a00 = a.a00 * b.a00 + a.a01 * b.a10;
    m.a01 = a.a00 * b.a01 + a.a01 * b.a11;
    // The product applies b to a point first, then a.
    m.a02 = a.a00 * b.a02 + a.a01 * b.a12 + a.a02;
    m.a10 = a.a10 * b.a00 + a.a11 * b.a10;
    m.a11 = a.a10 * b.a01 + a.a11 * b.a11;
    m.a12 = a.a10 * b.a02 + a.a11 * b.a12 + a.a12;
    return m;
}

QPointF AffineMatrixApplyToPoint(const AffineMatrix2x3& m, const QPointF& p)
{
    return QPointF(double(m.a00) * p.x() + double(m.a01) * p.y() + double(m.a02),
                   double(m.a10) * p.x() + double(m.a11) * p.y() + double(m.a12));
}

QRectF AffineMatrixApplyToRect(const AffineMatrix2x3& m, const QRectF& r)
{
    const QPointF p1 = AffineMatrixApplyToPoint(m, r.topLeft());
    // Only two corners are mapped, which holds for scale and translation but not for rotation or
    // shear; fmin and fabs keep width and height positive under a flip.
    const QPointF p2 = AffineMatrixApplyToPoint(m, QPointF(r.x() + r.width(), r.y() + r.height()));
    const float x1 = float(p1.x()), y1 = float(p1.y());
    const float x2 = float(p2.x()), y2 = float(p2.y());
    return QRectF(std::fmin(x1, x2), std::fmin(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1));
}

int AffineTruncToInt(double value)
{
    // NaN gives 0 and values past int's range clamp to its ends; otherwise int() truncates toward
    // zero, e.g. -2.7 gives -2.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}
