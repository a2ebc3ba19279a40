// Draws the interface images of the sliders, the progress cells, the play bar
// and the preview's controls, and the bundled audio icon, into the current
// folder. Build and run by hand:
//   g++ -std=c++20 -fPIC make-images.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-images
//   /tmp/make-images
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

const QColor kAccentTop(0x5a, 0xa9, 0xf2);
const QColor kAccentBottom(0x1f, 0x6f, 0xc6);
const QColor kTrackTop(0xb9, 0xbe, 0xc6);
const QColor kTrackBottom(0xdf, 0xe2, 0xe7);

// Every image starts here: a premultiplied ARGB image filled with transparent, because a new
// QImage's pixels are not initialised. Whatever no shape covers stays see-through.
QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Adds ".png" to the name, and QImage::save picks the format from that suffix. A failed write only
// prints a message; main still goes on to the remaining images.
void save(const QImage& image, const char* name)
{
    const QString file = QString::fromLatin1(name) + QStringLiteral(".png");
    if (!image.save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
}

// A rounded bar drawn whole, then cut into its left cap, one middle column and
// its right cap.
void threePart(const char* left, const char* middle, const char* right, int cap, int height,
               const QColor& top, const QColor& bottom, const QColor& outline)
{
    // The bar is one column wider than its two caps, so the middle image is exactly one pixel wide
    // and can be tiled. For example, cap 7 and height 15 give a 15 by 15 bar, cut into columns
    // 0–6, column 7 and columns 8–14.
    const int width = 2 * cap + 1;
    QImage bar = blank(width, height);
    QPainter p(&bar);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setBrush(g);
    p.setPen(QPen(outline, 1));
    // The rectangle sits on half-pixel offsets so the 1-pixel outline falls on pixel centres. The
    // radius is half the rectangle's height, so each end is a full half circle spanning the cap's
    // width. For example, height 8 gives a radius of 3.5, plus the 0.5 inset, which makes 4
    // pixels, the slider's cap.
    const double r = (height - 1) / 2.0;
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), r, r);
    p.end();
    // The left cap is columns 0 to cap−1, the middle column is cap, and the right cap starts at
    // cap+1.
    save(bar.copy(0, 0, cap, height), left);
    save(bar.copy(cap, 0, 1, height), middle);
    save(bar.copy(cap + 1, 0, cap, height), right);
}

// A round 25 by 26 button with a glyph; pressed buttons are darker.
QImage button(bool down, void (*glyph)(QPainter&, const QRectF&))
{
    // The glyph functions draw with the painter's current brush and no pen. So the glyph colour
    // must be set as the brush before glyph() is called below.
    QImage image = blank(25, 26);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A 22-pixel circle centred at (12.5, 13) in the 25 by 26 image.
    const QRectF circle(1.5, 2.0, 22, 22);
    QLinearGradient g(0, circle.top(), 0, circle.bottom());
    g.setColorAt(0, down ? QColor(0xc4, 0xc9, 0xd1) : QColor(0xfb, 0xfb, 0xfc));
    g.setColorAt(1, down ? QColor(0x9c, 0xa3, 0xad) : QColor(0xd8, 0xdc, 0xe2));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x7d, 0x85, 0x90), 1));
    p.drawEllipse(circle);
    p.setPen(Qt::NoPen);
    p.setBrush(down ? QColor(0x22, 0x2a, 0x33) : QColor(0x3d, 0x47, 0x52));
    glyph(p, circle);
    p.end();
    return image;
}

void pauseGlyph(QPainter& p, const QRectF& c)
{
    const QPointF m = c.center();
    // Two 3.5-wide bars with a 3 gap between them, spanning −5 to +5 around the centre.
    p.drawRoundedRect(QRectF(m.x() - 5, m.y() - 6, 3.5, 12), 1, 1);
    p.drawRoundedRect(QRectF(m.x() + 1.5, m.y() - 6, 3.5, 12), 1, 1);
}

void continueGlyph(QPainter& p, const QRectF& c)
{
    const QPointF m = c.center();
    QPainterPath path;
    // The triangle runs from −3.5 to +6.5 in x. Its centroid is at (−3.5−3.5+6.5)/3 ≈ −0.17, so it
    // looks centred although its box is not.
    path.moveTo(m.x() - 3.5, m.y() - 6.5);
    path.lineTo(m.x() + 6.5, m.y());
    path.lineTo(m.x() - 3.5, m.y() + 6.5);
    path.closeSubpath();
    p.drawPath(path);
}

void cancelGlyph(QPainter& p, const QRectF& c)
{
    const QPointF m = c.center();
    // This glyph builds its pen from the brush colour that button() set. It relies on that order.
    p.setPen(QPen(p.brush().color(), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(m.x() - 4.5, m.y() - 4.5), QPointF(m.x() + 4.5, m.y() + 4.5));
    p.drawLine(QPointF(m.x() + 4.5, m.y() - 4.5), QPointF(m.x() - 4.5, m.y() + 4.5));
}

QImage knob()
{
    QImage image = blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre (6, 5) lies above and left of the knob's centre (8, 8), so the white
    // spot is off-centre.
    QRadialGradient g(QPointF(6, 5), 10);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(0xc9, 0xce, 0xd6));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x6b, 0x74, 0x80), 1));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(kAccentBottom);
    // A 5-pixel accent dot centred at (8, 8), the same centre as the 13-pixel ring.
    p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
    p.end();
    return image;
}

// The left trim handle: a flag with a grip whose straight edge meets the band;
// the right handle is its mirror image.
QImage trimHandle()
{
    QImage image = blank(9, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The path is a straight right edge at x 8.5 over the full height, a top edge with a corner
    // rounded by 2, and a left edge down to y 10.5. Closing it draws a slant back to the bottom
    // right, which makes the point.
    path.moveTo(8.5, 15.5);
    path.lineTo(8.5, 0.5);
    path.lineTo(2.5, 0.5);
    path.quadTo(0.5, 0.5, 0.5, 2.5);
    path.lineTo(0.5, 10.5);
    path.closeSubpath();
    QLinearGradient g(0, 0, 0, 16);
    g.setColorAt(0, kAccentTop);
    g.setColorAt(1, kAccentBottom);
    p.setBrush(g);
    p.setPen(QPen(QColor(0x15, 0x4f, 0x8f), 1));
    p.drawPath(path);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    // The grip is a 1-pixel line at 200 alpha, at x 4.5, the middle of the 9-pixel width.
    p.drawLine(QPointF(4.5, 3.5), QPointF(4.5, 8.5));
    p.end();
    return image;
}

QImage audioIcon()
{
    QImage image = blank(128, 128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 8, 0, 120);
    g.setColorAt(0, QColor(0x6c, 0x7c, 0x93));
    g.setColorAt(1, QColor(0x34, 0x40, 0x52));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(8, 8, 112, 112), 22, 22);
    // A pair of beamed eighth notes.
    p.setBrush(QColor(0xf4, 0xf6, 0xf9));
    // The note heads are 24 by 18. Each stem's left side overlaps its head's right edge: head
    // 30–54 with stem 49–55, and head 70–94 with stem 89–95. Both stems reach down to the middle
    // of their heads.
    p.drawEllipse(QRectF(30, 78, 24, 18));
    p.drawEllipse(QRectF(70, 70, 24, 18));
    p.drawRect(QRectF(49, 36, 6, 52));
    p.drawRect(QRectF(89, 28, 6, 52));
    QPainterPath beam;
    // The beam is a 12-thick slanted band from the left stem's left edge (x 49) to the right
    // stem's right edge (x 95). It starts at the top of each stem.
    beam.moveTo(49, 36);
    beam.lineTo(95, 28);
    beam.lineTo(95, 40);
    beam.lineTo(49, 48);
    beam.closeSubpath();
    p.drawPath(beam);
    p.end();
    return image;
}

// The play bar's background, drawn stretched: a dark vertical sheen with a
// light line along the top and a dark one along the bottom, nothing that
// stretching would bend.
QImage subBtnPic()
{
    QImage image = blank(32, 40);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 40);
    g.setColorAt(0, QColor(0x4a, 0x4e, 0x55));
    g.setColorAt(1, QColor(0x22, 0x25, 0x29));
    // No antialiasing here, because only whole-pixel rectangles are filled. The two 1-pixel rows
    // at y 0 and y 39 are the top and bottom lines.
    p.fillRect(image.rect(), g);
    p.fillRect(QRect(0, 0, 32, 1), QColor(0x6e, 0x73, 0x7b));
    p.fillRect(QRect(0, 39, 32, 1), QColor(0x12, 0x14, 0x17));
    p.end();
    return image;
}


// The preview's buttons: a light glyph on nothing, 24 by 24, for the dark
// control bar and the full-screen controls; the pressed image is dimmer and
// blue.
QImage barButton(bool high, void (*glyph)(QPainter&, const QRectF&))
{
    QImage image = blank(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The high image differs only in its ink, the light blue.
    const QColor ink = high ? QColor(0x7c, 0xb8, 0xf5) : QColor(0xf2, 0xf4, 0xf7);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    glyph(p, QRectF(0, 0, 24, 24));
    p.end();
    return image;
}

void barPauseGlyph(QPainter& p, const QRectF& r)
{
    const QPointF m = r.center();
    // Two 4.5-wide, 15-tall bars with a 3 gap, spanning −6 to +6 around (12, 12).
    p.drawRoundedRect(QRectF(m.x() - 6, m.y() - 7.5, 4.5, 15), 1.2, 1.2);
    p.drawRoundedRect(QRectF(m.x() + 1.5, m.y() - 7.5, 4.5, 15), 1.2, 1.2);
}

void barPlayGlyph(QPainter& p, const QRectF& r)
{
    const QPointF m = r.center();
    QPainterPath path;
    // x runs from −5 to +8. The centroid is at (−5−5+8)/3 ≈ −0.67, so the triangle sits close to
    // the middle.
    path.moveTo(m.x() - 5, m.y() - 8);
    path.lineTo(m.x() + 8, m.y());
    path.lineTo(m.x() - 5, m.y() + 8);
    path.closeSubpath();
    p.drawPath(path);
}

// Skip to the next item: a triangle and a bar; previous is its mirror image.
void nextGlyph(QPainter& p, const QRectF& r)
{
    const QPointF m = r.center();
    QPainterPath path;
    path.moveTo(m.x() - 7, m.y() - 7);
    path.lineTo(m.x() + 4, m.y());
    path.lineTo(m.x() - 7, m.y() + 7);
    path.closeSubpath();
    p.drawPath(path);
    // The bar covers 4.5 to 7.5 and the triangle −7 to +4, so the whole mark spans −7 to 7.5.
    // Mirroring it in main gives the previous-item image.
    p.drawRoundedRect(QRectF(m.x() + 4.5, m.y() - 7, 3, 14), 1, 1);
}

// Four corner brackets: at the corners pointing out (enter), or turned round
// inside them pointing in (exit).
void cornersGlyph(QPainter& p, const QColor& ink, bool out)
{
    // This glyph takes its colour as an argument and strokes with its own pen, not the painter's
    // brush. Square caps and a miter join keep the bracket corners sharp.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    const double arm = 5;
    struct Corner { double x, y, dx, dy; };
    // Each corner's dx and dy point towards the centre of the 24-pixel box.
    const Corner corners[] = {{5, 5, 1, 1}, {19, 5, -1, 1}, {5, 19, 1, -1}, {19, 19, -1, -1}};
    for (const Corner& c : corners) {
        // For exit, the vertex moves inward by the arm length and s flips the arms back outward.
        // For example, the top-left corner gets its vertex at (10, 10) and arms to (5, 10) and
        // (10, 5).
        const QPointF tip = out ? QPointF(c.x, c.y) : QPointF(c.x + c.dx * arm, c.y + c.dy * arm);
        const double s = out ? 1 : -1;
        QPainterPath path;
        path.moveTo(tip + QPointF(s * c.dx * arm, 0));
        path.lineTo(tip);
        path.lineTo(tip + QPointF(0, s * c.dy * arm));
        p.drawPath(path);
    }
}

QImage fullScreenButton(bool high, bool enter)
{
    QImage image = blank(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Not built on barButton, since the corners need the ink for a pen rather than a brush.
    cornersGlyph(p, high ? QColor(0x7c, 0xb8, 0xf5) : QColor(0xf2, 0xf4, 0xf7), enter);
    p.end();
    return image;
}

void cameraGlyph(QPainter& p, const QRectF& r)
{
    const QPointF m = r.center();
    QPainterPath body;
    body.addRoundedRect(QRectF(m.x() - 9, m.y() - 5, 18, 12), 2.5, 2.5);
    body.addRect(QRectF(m.x() - 4, m.y() - 8, 8, 4));
    QPainterPath lens;
    lens.addEllipse(m + QPointF(0, 1), 3.6, 3.6);
    // simplified() merges the body and the 8 by 4 hump into one outline. Subtracting the
    // 3.6-radius lens then leaves a hole. The 1.8-radius dot drawn next leaves a 1.8-wide gap ring
    // around it.
    p.drawPath(body.simplified().subtracted(lens));
    p.drawEllipse(m + QPointF(0, 1), 1.8, 1.8);
}

// A loudspeaker, with sound waves for the loud end.
QImage speaker(int waves)
{
    QImage image = blank(20, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The speaker uses its own ink and size (20 by 20) rather than barButton's.
    const QColor ink(0xd6, 0xda, 0xe0);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const QPointF m(10, 10);
    QPainterPath path;
    path.moveTo(m.x() - 7, m.y() - 2.5);
    path.lineTo(m.x() - 3.5, m.y() - 2.5);
    path.lineTo(m.x() + 0.5, m.y() - 6.5);
    path.lineTo(m.x() + 0.5, m.y() + 6.5);
    path.lineTo(m.x() - 3.5, m.y() + 2.5);
    path.lineTo(m.x() - 7, m.y() + 2.5);
    path.closeSubpath();
    p.drawPath(path);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
    // With waves 0 the loop never runs, so only the cone is drawn. Wave i has radius 1.5 + 2.6·i,
    // so 4.1 and 6.7 for two waves. Each is centred on the cone's front edge at (10.5, 10).
    for (int i = 1; i <= waves; ++i) {
        const double rad = 1.5 + 2.6 * i;
        // Qt angles are in sixteenths of a degree. This arc starts at −50° and spans 100°, so it
        // is symmetric about three o'clock.
        p.drawArc(QRectF(m.x() + 0.5 - rad, m.y() - rad, 2 * rad, 2 * rad), -50 * 16, 100 * 16);
    }
    p.end();
    return image;
}

// The full-screen controls' background, drawn at the window's own size so
// stretching changes nothing: a dark, see-through rounded panel with a faint
// light rim.
QImage playCtlBkg()
{
    QImage image = blank(560, 84);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel(0.5, 0.5, 559, 83);
    QLinearGradient g(0, 0, 0, 84);
    // The alpha of 215 to 225 lets the picture show faintly through the panel. The rim is white at
    // alpha 60.
    g.setColorAt(0, QColor(0x3a, 0x3e, 0x45, 215));
    g.setColorAt(1, QColor(0x16, 0x18, 0x1c, 225));
    p.setBrush(g);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.drawRoundedRect(panel, 12, 12);
    p.end();
    return image;
}

} // namespace

int main()
{
    // Each call writes its own file, so the order does not matter. The Down and High variants
    // differ from the normal ones only in colour.
    save(button(false, pauseGlyph), "PrgPause");
    save(button(true, pauseGlyph), "PrgPauseDown");
    save(button(false, continueGlyph), "PrgContinue");
    save(button(true, continueGlyph), "PrgContinueDown");
    save(button(false, cancelGlyph), "PrgCanceled");
    save(button(true, cancelGlyph), "PrgCanceledDown");
    // cap 7 with height 15 cuts a 15 by 15 bar into 7-, 1- and 7-pixel pieces. The slider sets
    // below use cap 4 with height 8, a 9-pixel bar.
    threePart("PrgBkgLeftCap", "PrgBkgMiddleCap", "PrgBkgRightCap", 7, 15,
              kTrackTop, kTrackBottom, QColor(0x8e, 0x95, 0x9f));
    threePart("PrgAboveLeftCap", "PrgAboveMiddleCap", "PrgAboveRightCap", 7, 15,
              kAccentTop, kAccentBottom, QColor(0x15, 0x4f, 0x8f));
    threePart("SliderBkgLeft", "SliderBkgMiddle", "SliderBkgRight", 4, 8,
              kTrackTop, kTrackBottom, QColor(0x8e, 0x95, 0x9f));
    threePart("SliderAbLeft", "SliderAbMiddle", "SliderAbRight", 4, 8,
              kAccentTop, kAccentBottom, QColor(0x15, 0x4f, 0x8f));
    save(knob(), "SliderKnob");
    save(trimHandle(), "SliderTrimLeft");
    // mirrored(true, false) flips horizontally, so the handle's straight edge moves to the left
    // side.
    save(trimHandle().mirrored(true, false), "SliderTrimRight");
    save(audioIcon(), "AudioIcon");
    save(subBtnPic(), "SubBtnPic");
    save(barButton(false, barPauseGlyph), "PauseNormal");
    save(barButton(true, barPauseGlyph), "PauseHigh");
    save(barButton(false, barPlayGlyph), "PlayNormal");
    save(barButton(true, barPlayGlyph), "PlayHigh");
    save(fullScreenButton(false, true), "EnterFullScreenNormal");
    save(fullScreenButton(true, true), "EnterFullScreenHigh");
    save(fullScreenButton(false, false), "ExitFullScreenNormal");
    save(fullScreenButton(true, false), "ExitFullScreenHigh");
    save(barButton(false, nextGlyph), "NextNormal");
    save(barButton(true, nextGlyph), "NextHigh");
    // The previous buttons are the next buttons flipped horizontally.
    save(barButton(false, nextGlyph).mirrored(true, false), "PrevNormal");
    save(barButton(true, nextGlyph).mirrored(true, false), "PrevHigh");
    save(barButton(false, cameraGlyph), "SnapShotNormal");
    save(barButton(true, cameraGlyph), "SnapShotHigh");
    // speaker(0) draws the cone with no waves. speaker(2) adds two arcs.
    save(speaker(0), "VolumeMin");
    save(speaker(2), "VolumeMax");
    save(playCtlBkg(), "PlayCtlBkg");
    return 0;
}
