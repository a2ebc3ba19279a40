/*
 * Static helpers built on QPainter and QImage: nine-part scaling of a picture into a rectangle,
 * new premultiplied ARGB pictures for opacity and Gaussian blur, gradient stops and their angled
 * fill, a file type for saving, and a rounded bar. The methods share no state.
 * drawInRectWithLeftCapWidthTopCapHeight forwards to the nine-part drawing, and writeToFile picks
 * its format through fileTypeForFile.
 */
#include "ImageAdditions.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

void ImageAdditions::drawInRectWithContentStretch(QPainter& painter, const QImage& image, const QRectF& rect,
                                                  const QRectF& stretch)
{
    if (image.isNull())
        return;
    const double iw = image.width();
    const double ih = image.height();
    const double W = rect.width();
    const double H = rect.height();
    // The middle band's destination length is W - iw + sw (and H - ih + sh). That length turns
    // negative once the picture is wider or taller than the rectangle, so such a picture is scaled
    // whole instead.
    if (iw > W || ih > H || stretch.x() == kNotFound) {
        painter.drawImage(rect, image);
        return;
    }
    const double sx = stretch.x();
    const double sy = stretch.y();
    const double sw = std::max(1.0, stretch.width());
    const double sh = std::max(1.0, stretch.height());

    // Columns and rows as (start, length) in the picture and in the
    // destination; rows count from the bottom.
    const double srcCol[3][2] = {{0, sx}, {sx, sw}, {sx + sw, iw - sx - sw}};
    const double srcRow[3][2] = {{0, sy}, {sy, sh}, {sy + sh, ih - sy - sh}};
    // Example: a picture 20 wide with stretch x 5 and width 2, drawn in a rectangle 50 wide, gives
    // source columns (0,5), (5,2), (7,13) and destination columns (0,5), (5,32), (37,13). The caps
    // keep their widths and the 2-pixel band fills the 32 between them.
    const double dstCol[3][2] = {{0, sx}, {sx, W - iw + sw}, {W - (iw - sx - sw), iw - sx - sw}};
    const double dstRow[3][2] = {{0, sy}, {sy, H - ih + sh}, {H - (ih - sy - sh), ih - sy - sh}};

    // Bottom left, middle left, top left, top middle, top right, middle right,
    // bottom right, bottom middle, centre.
    static const int order[9][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}, {1, 1}};
    for (const auto& [c, r] : order) {
        // Parts of zero or negative length are skipped, as when the stretch band touches the
        // picture's edge and a cap has no width.
        if (srcCol[c][1] <= 0 || srcRow[r][1] <= 0 || dstCol[c][1] <= 0 || dstRow[r][1] <= 0)
            continue;
        const QRectF source(srcCol[c][0], ih - srcRow[r][0] - srcRow[r][1], srcCol[c][1], srcRow[r][1]);
        const QRectF target(rect.x() + dstCol[c][0], rect.y() + H - dstRow[r][0] - dstRow[r][1], dstCol[c][1],
                            dstRow[r][1]);
        painter.drawImage(target, image, source);
    }
}

void ImageAdditions::drawInRectWithLeftCapWidthTopCapHeight(QPainter& painter, const QImage& image,
                                                            const QRectF& rect, double leftCapWidth,
                                                            double topCapHeight)
{
    drawInRectWithContentStretch(painter, image, rect,
                                 QRectF(leftCapWidth, rect.height() - topCapHeight, 1.0, 1.0));
}

QImage ImageAdditions::imageWithAlpha(const QImage& image, float alpha)
{
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return result;
    // A new QImage's pixels are not initialised, so it is cleared to transparent first; whatever
    // the reduced opacity lets through then blends over nothing.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setOpacity(std::clamp(static_cast<double>(alpha), 0.0, 1.0));
    painter.drawImage(0, 0, image);
    return result;
}

QByteArray ImageAdditions::fileTypeForFile(const QString& fileName)
{
    // Only the last suffix counts, and case is ignored: "clip.JPG" gives "jpeg", while "a.tar.gz"
    // and a name without an extension give "tiff".
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("png"))
        return "png";
    if (ext == QLatin1String("gif"))
        return "gif";
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return "jpeg";
    return "tiff";
}

bool ImageAdditions::writeToFile(const QImage& image, const QString& path)
{
    const QByteArray format = fileTypeForFile(path);
    if (image.isNull() || !QImageWriter::supportedImageFormats().contains(format))
        return false;
    QImageWriter writer(path, format);
    return writer.write(image);
}

void ImageAdditions::drawInContextUsingBlock(QPainter& painter, const std::function<void(QPainter&)>& block)
{
    if (!block)
        return;
    painter.save();
    block(painter);
    painter.restore();
}

QGradientStops ImageAdditions::gradientWithColors(const QList<QColor>& colors)
{
    QGradientStops stops;
    if (colors.size() < 2)
        return stops;
    // Stops are spaced at i / (n - 1), so three colours sit at 0, 0.5 and 1. The size check keeps
    // that divisor from being 0.
    const double last = colors.size() - 1;
    for (qsizetype i = 0; i < colors.size(); ++i)
        stops.append({i / last, colors.at(i)});
    return stops;
}

QGradientStops ImageAdditions::gradientWithStartingColorEndingColor(const QColor& start, const QColor& end)
{
    return gradientWithColors({start, end});
}

void ImageAdditions::drawGradientInRectAngle(QPainter& painter, const QGradientStops& gradient, const QRectF& rect,
                                             double angle)
{
    if (gradient.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    // The direction on screen; y grows downwards in the painter.
    const double radians = qDegreesToRadians(angle);
    // The sine is negated because the angle turns counter-clockwise on screen while the painter's
    // y grows downwards: 90 degrees gives (0, -1), pointing up.
    const QPointF direction(std::cos(radians), -std::sin(radians));
    // This is half the rectangle's extent along the direction. For a 100 by 50 rectangle, 0
    // degrees gives 50 (the side edges) and 45 degrees gives about 53, which puts each end on the
    // line through the farthest corner.
    const double half = (rect.width() * std::abs(direction.x()) + rect.height() * std::abs(direction.y())) / 2.0;
    const QPointF centre = rect.center();
    QLinearGradient linear(centre - direction * half, centre + direction * half);
    linear.setStops(gradient);
    linear.setSpread(QGradient::PadSpread);
    painter.fillRect(rect, linear);
}

QImage ImageAdditions::blurredImage(const QImage& image, double radius)
{
    // The blur works on premultiplied values so that transparent pixels add no colour to their
    // neighbours. A radius that is 0, negative or NaN fails the test and returns the converted
    // copy.
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.isNull() || !(radius > 0))
        return source;
    const double sigma = radius / 2.0;
    // The kernel reaches three deviations each way, and its weights are normalised to sum to 1. A
    // radius of 2 gives deviation 1, reach 3 and seven weights.
    const int reach = static_cast<int>(std::ceil(3.0 * sigma));
    std::vector<double> kernel(2 * reach + 1);
    double sum = 0;
    for (int k = -reach; k <= reach; ++k)
        sum += kernel[k + reach] = std::exp(-(k * k) / (2.0 * sigma * sigma));
    for (double& weight : kernel)
        weight /= sum;

    const int w = source.width();
    const int h = source.height();
    // Across the rows into a buffer of four channels, then down the columns.
    std::vector<float> across(static_cast<size_t>(w) * h * 4, 0.0f);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        float* out = &across[static_cast<size_t>(y) * w * 4];
        for (int x = 0; x < w; ++x) {
            double a = 0, r = 0, g = 0, b = 0;
            // The taps are cut at the picture's edges without renormalising the weights, so pixels
            // near an edge lose the share that would fall outside.
            for (int k = std::max(-reach, -x); k <= std::min(reach, w - 1 - x); ++k) {
                const QRgb p = row[x + k];
                const double weight = kernel[k + reach];
                a += weight * qAlpha(p);
                r += weight * qRed(p);
                g += weight * qGreen(p);
                b += weight * qBlue(p);
            }
            out[4 * x] = static_cast<float>(a);
            out[4 * x + 1] = static_cast<float>(r);
            out[4 * x + 2] = static_cast<float>(g);
            out[4 * x + 3] = static_cast<float>(b);
        }
    }
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    auto channel = [](double v, int cap) { return std::clamp(static_cast<int>(std::lround(v)), 0, cap); };
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double sums[4] = {0, 0, 0, 0};
            for (int k = std::max(-reach, -y); k <= std::min(reach, h - 1 - y); ++k) {
                const float* p = &across[(static_cast<size_t>(y + k) * w + x) * 4];
                const double weight = kernel[k + reach];
                for (int c = 0; c < 4; ++c)
                    sums[c] += weight * p[c];
            }
            // Premultiplied colour never exceeds its alpha.
            const int a = channel(sums[0], 255);
            // Alpha is rounded and clamped to 0..255 first, because it then serves as the cap for
            // each colour channel.
            row[x] = qRgba(channel(sums[1], a), channel(sums[2], a), channel(sums[3], a), a);
        }
    }
    return result;
}

void ImageAdditions::drawRoundCappedBar(QPainter& painter, const QRectF& rect)
{
    const double h = rect.height();
    // The pen is h - 3 wide, and its round caps reach half that width past each end. With the ends
    // h/2 + 2 inside the rectangle, the bar spans x + 3.5 to x + w - 3.5 and y + 1.5 to y + h -
    // 1.5. Below h = 3 the width is 0, which Qt draws as a cosmetic one-pixel line.
    QPen pen(painter.pen().color(), std::max(0.0, h - 3.0), Qt::SolidLine, Qt::RoundCap);
    painter.save();
    painter.setPen(pen);
    painter.drawLine(QPointF(rect.x() + h / 2 + 2.0, rect.y() + h / 2),
                     QPointF(rect.x() + rect.width() - h / 2 - 2.0, rect.y() + h / 2));
    painter.restore();
}
