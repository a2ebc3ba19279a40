/*
 * Helpers for driving the play views. They build solid frames stamped with a player's generation,
 * send mouse events at y-up view points, read pixels back by view cell, and compare or blend
 * colours. widgetPoint and cell do the y flip against the widget or image height.
 */
#pragma once

#include "MVPlayer.h"
#include "MVPlayerDisplay.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <string>

// Frames, mouse events and pixel reading for the play views. View points
// have their origin at the bottom-left of the widget, y upward.
namespace playkit {

inline QImage solidFrame(int width, int height, const QColor& color)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(color);
    return image;
}

// Stamps the frame with the player's generation at the time of the call; a frame built before the
// generation changes keeps the older number.
inline MVVideoFrame frameOf(const MVPlayer& player, const QImage& image)
{
    MVVideoFrame frame;
    frame.image = image;
    frame.generation = player.generation();
    return frame;
}

// In a 480-high widget, view point y 100 lands at widget y 380.
inline QPointF widgetPoint(const QWidget& widget, QPointF viewPoint)
{
    return QPointF(viewPoint.x(), widget.height() - viewPoint.y());
}

inline void sendMouse(QWidget& widget, QEvent::Type type, QPointF viewPoint, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    const QPointF local = widgetPoint(widget, viewPoint);
    // sendEvent delivers the event before returning, so the widget has handled it by the time the
    // helper returns.
    QMouseEvent event(type, local, widget.mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

inline void hover(QWidget& w, QPointF p) { sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
inline void press(QWidget& w, QPointF p) { sendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
// drag holds the left button in the buttons state of a move, while hover holds none.
inline void drag(QWidget& w, QPointF p) { sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
inline void release(QWidget& w, QPointF p) { sendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
inline void doubleClick(QWidget& w, QPointF p)
{
    sendMouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
}

// The pixel that covers the view point cell (x, y)..(x + 1, y + 1).
inline QColor cell(const QImage& image, int x, int y)
{
    // View row 0 is the image's last row: in a 480-high image, view y 0 reads row 479.
    return image.pixelColor(x, image.height() - 1 - y);
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    // Colours match when red, green and blue each differ by at most the tolerance; alpha is not
    // compared.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

inline std::string text(const QColor& c)
{
    return "(" + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue()) + ")";
}

// `top` at `alpha` over `under`.
inline QColor over(const QColor& top, double alpha, const QColor& under)
{
    // Each channel is rounded to the nearest integer: 255 at alpha 0.5 over 0 gives 128.
    auto mix = [alpha](int t, int u) { return int(t * alpha + u * (1 - alpha) + 0.5); };
    return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()), mix(top.blue(), under.blue()));
}

} // namespace playkit
