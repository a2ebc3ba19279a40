#pragma once

#include <QRectF>
#include <QtGlobal>

#include <optional>

// The slide show's arithmetic, without widgets: which slide comes next, what a
// swipe does, how long a transition lasts and where the dots go. Every rule
// answers "nothing" for an empty show instead of dividing by its count.
namespace ZEPSliderRules {

// The transition styles: a fade, a move in from the top, a push from the left
// and a push from the right. Any other number fades as well.
enum Style : int { Fade = 0, MoveInFromTop = 1, PushFromLeft = 2, PushFromRight = 3 };

inline constexpr double kSwipeThreshold = 50.0;
inline constexpr double kDotStep = 22.0;
inline constexpr double kDotSize = 15.0;
inline constexpr double kDotsBottomMargin = 8.0;
inline constexpr int kShortTransitionMs = 300;
inline constexpr int kSlowTransitionMs = 1500;

// The slide a timer tick moves to: the next one, after the last the first
// again when repeating; none when not repeating and the last is shown.
std::optional<quint64> nextOnTick(quint64 displayed, quint64 count, bool repeating);

struct SwipeResult {
    quint64 index;
    int style;
};
// What the end of a swipe with this horizontal sum does: more than 50 to the
// right shows the previous slide pushed in from the left (from the first, the
// last), more than 50 to the left the next one pushed in from the right.
std::optional<SwipeResult> swipe(double sumX, quint64 displayed, quint64 count);

// How long a transition lasts: slow while Shift is held, unless the animation
// duration was set to zero.
int transitionMs(bool shiftHeld, double animationDuration);

// The frame of dot i in the dots row, and the row's frame in a view of the
// given size (top-left origin): centred, kDotsBottomMargin above the bottom.
QRectF dotFrame(quint64 i);
QRectF dotsFrame(double viewWidth, double viewHeight, quint64 count);

} // namespace ZEPSliderRules
