// Draws the application icon: writes org.velmo.VelmoConverter.svg and the
// pictures icon-48.png, icon-128.png and icon-256.png into the current folder
// from one set of shapes, so that the vector and the pixel icons agree.
// Build and run by hand:
//   g++ -std=c++20 -fPIC make-icon.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-icon
//   /tmp/make-icon
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// The shapes, in a 256 by 256 box: a rounded tile in the accent colours, a
// ring of two arrows going round (conversion), a play mark in the middle.
constexpr double kTile = 16, kTileSize = 224, kTileRadius = 52;
const QColor kTop(0x5a, 0xa9, 0xf2), kBottom(0x1f, 0x6f, 0xc6), kMark(Qt::white);
constexpr double kCentre = 128, kRing = 70, kStroke = 16;
constexpr double kHeadLength = 28, kHeadHalfWidth = 20;
// Each arc runs clockwise from `from` to `to` (degrees, counterclockwise from
// three o'clock) and ends in an arrowhead.
struct Arc {
    double from, to;
};
constexpr Arc kArcs[] = {{160, 28}, {340, 208}};
const QPolygonF kPlay({QPointF(108, 94), QPointF(108, 162), QPointF(167, 128)});

QPointF onRing(double degrees)
{
    const double a = degrees * std::numbers::pi / 180;
    return {kCentre + kRing * std::cos(a), kCentre - kRing * std::sin(a)};
}

// The arrowhead at the end of an arc: its base centred on the arc's end,
// pointing the way the arc turns.
QPolygonF head(double degrees)
{
    const double a = degrees * std::numbers::pi / 180;
    const QPointF end = onRing(degrees);
    const QPointF forward(std::sin(a), std::cos(a));
    const QPointF outward(std::cos(a), -std::sin(a));
    return QPolygonF({end + forward * kHeadLength, end + outward * kHeadHalfWidth, end - outward * kHeadHalfWidth});
}

QString num(double v)
{
    return QString::number(v, 'f', 2); // always the C locale
}

QString points(const QPolygonF& polygon)
{
    QString d;
    for (const QPointF& p : polygon)
        d += (d.isEmpty() ? QStringLiteral("M ") : QStringLiteral(" L ")) + num(p.x()) + QLatin1Char(' ') + num(p.y());
    return d + QStringLiteral(" Z");
}

bool writeSvg(const QString& file)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream s(&out);
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
      << "  <defs>\n"
      << "    <linearGradient id=\"tile\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" << num(kTile)
      << "\" x2=\"0\" y2=\"" << num(kTile + kTileSize) << "\">\n"
      << "      <stop offset=\"0\" stop-color=\"" << kTop.name() << "\"/>\n"
      << "      <stop offset=\"1\" stop-color=\"" << kBottom.name() << "\"/>\n"
      << "    </linearGradient>\n"
      << "  </defs>\n"
      << "  <rect x=\"" << num(kTile) << "\" y=\"" << num(kTile) << "\" width=\"" << num(kTileSize) << "\" height=\""
      << num(kTileSize) << "\" rx=\"" << num(kTileRadius) << "\" fill=\"url(#tile)\"/>\n"
      << "  <g fill=\"none\" stroke=\"" << kMark.name() << "\" stroke-width=\"" << num(kStroke)
      << "\" stroke-linecap=\"round\">\n";
    for (const Arc& arc : kArcs) {
        const QPointF a = onRing(arc.from), b = onRing(arc.to);
        const int large = arc.from - arc.to > 180 ? 1 : 0;
        s << "    <path d=\"M " << num(a.x()) << ' ' << num(a.y()) << " A " << num(kRing) << ' ' << num(kRing)
          << " 0 " << large << " 1 " << num(b.x()) << ' ' << num(b.y()) << "\"/>\n";
    }
    s << "  </g>\n  <g fill=\"" << kMark.name() << "\">\n";
    for (const Arc& arc : kArcs)
        s << "    <path d=\"" << points(head(arc.to)) << "\"/>\n";
    s << "    <path d=\"" << points(kPlay) << "\"/>\n  </g>\n</svg>\n";
    return s.status() == QTextStream::Ok;
}

QImage draw(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    QLinearGradient g(0, kTile, 0, kTile + kTileSize);
    g.setColorAt(0, kTop);
    g.setColorAt(1, kBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(kTile, kTile, kTileSize, kTileSize), kTileRadius, kTileRadius);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kMark, kStroke, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring(kCentre - kRing, kCentre - kRing, 2 * kRing, 2 * kRing);
    for (const Arc& arc : kArcs) {
        QPainterPath path(onRing(arc.from));
        path.arcTo(ring, arc.from, -(arc.from - arc.to));
        p.drawPath(path);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kMark);
    for (const Arc& arc : kArcs)
        p.drawPolygon(head(arc.to));
    p.drawPolygon(kPlay);
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int status = 0;
    if (!writeSvg(QStringLiteral("org.velmo.VelmoConverter.svg"))) {
        std::fprintf(stderr, "cannot write the SVG icon\n");
        status = 1;
    }
    for (int size : {48, 128, 256}) {
        const QString file = QStringLiteral("icon-%1.png").arg(size);
        if (!draw(size).save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            status = 1;
        }
    }
    return status;
}
