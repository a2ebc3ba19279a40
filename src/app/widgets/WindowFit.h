#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Keeps windows within the screen's available area (the screen less its
// panels), so that every button of a window can be reached. Plain geometry
// first, then the widget side; the area is an argument, so that any screen
// can be tried.
namespace WindowFit {

// Room kept around a window for the frame the window manager adds.
inline constexpr QSize kFrameAllowance{8, 40};

// The size a window of the wanted size gets on an area: no larger than the
// area less the frame, yet not smaller than the window's minimum.
QSize fittedSize(const QSize& wanted, const QSize& minimum, const QRect& available);

// Where a window of that size goes: where it stands when it fits there,
// else moved (not resized) to lie within the area.
QRect fittedGeometry(const QRect& current, const QSize& size, const QRect& available);

// The available area of the screen the widget is on (the primary screen's
// before it has one).
QRect availableGeometry(const QWidget* widget);

// Shrinks the window to fit the area when needed and moves it inside.
void fitToArea(QWidget* window, const QRect& available);
inline void fitToScreen(QWidget* window)
{
    fitToArea(window, availableGeometry(window));
}

} // namespace WindowFit
