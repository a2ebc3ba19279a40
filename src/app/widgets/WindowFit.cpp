/*
 * Computes a window's fitted size, then its position, against an available area. fitToArea applies
 * both, resizing only when the size changes and moving only a window that is shown or was placed.
 */
#include "WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace WindowFit {

QSize fittedSize(const QSize& wanted, const QSize& minimum, const QRect& available)
{
    // The wanted size is clamped to the area less the frame, but the minimum wins: an area of
    // 1000x700 leaves 992x660, so a wanted 1200x500 becomes 992x500.
    const QSize room = available.size() - kFrameAllowance;
    return {std::max(std::min(wanted.width(), room.width()), minimum.width()),
            std::max(std::min(wanted.height(), room.height()), minimum.height())};
}

QRect fittedGeometry(const QRect& current, const QSize& size, const QRect& available)
{
    // The frame: a border of half the allowance's width on each side, the
    // title bar above the window making up the rest of its height.
    const int border = kFrameAllowance.width() / 2;
    const int left = available.left() + border;
    // With the 8x40 allowance the border is 4, and the top edge lies 36 below the area's top, for
    // the title bar.
    const int top = available.top() + kFrameAllowance.height() - border;
    const int right = available.left() + available.width() - border;
    const int bottom = available.top() + available.height() - border;
    QRect rect(current.topLeft(), size);
    // The max keeps the upper bound from dropping below the lower one, so a window wider than the
    // room is pinned to the left edge.
    rect.moveLeft(std::clamp(rect.left(), left, std::max(left, right - rect.width())));
    rect.moveTop(std::clamp(rect.top(), top, std::max(top, bottom - rect.height())));
    return rect;
}

QRect availableGeometry(const QWidget* widget)
{
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void fitToArea(QWidget* window, const QRect& available)
{
    // A window never shown or resized uses its sizeHint, the size it would open at.
    const QSize wanted = window->isVisible() || window->testAttribute(Qt::WA_Resized) ? window->size()
                                                                                     : window->sizeHint();
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    const QSize size = fittedSize(wanted, minimum, available);
    if (size != window->size())
        window->resize(size);
    const QRect geometry = fittedGeometry(window->geometry(), size, available);
    if (window->isVisible() || window->testAttribute(Qt::WA_Moved))
        window->move(geometry.topLeft());
}

} // namespace WindowFit
