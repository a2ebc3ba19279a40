/*
 * Pure functions behind the slide show; each takes the slide count and returns nothing for a count
 * of zero before any modulo.
 */
#include "ZEPSliderRules.h"

namespace ZEPSliderRules {

std::optional<quint64> nextOnTick(quint64 displayed, quint64 count, bool repeating)
{
    if (count == 0)
        return std::nullopt;
    if (repeating)
        return (displayed + 1) % count;
    // For example, slide 2 of 3 without repeating yields none, so the show stops there.
    if (displayed + 1 >= count)
        return std::nullopt;
    return displayed + 1;
}

std::optional<SwipeResult> swipe(double sumX, quint64 displayed, quint64 count)
{
    if (count == 0)
        return std::nullopt;
    if (sumX > kSwipeThreshold)
        return SwipeResult{displayed == 0 || displayed >= count ? count - 1 : displayed - 1, PushFromLeft};
    if (sumX < -kSwipeThreshold)
        return SwipeResult{(displayed + 1) % count, PushFromRight};
    return std::nullopt;
}

int transitionMs(bool shiftHeld, double animationDuration)
{
    return shiftHeld && animationDuration != 0.0 ? kSlowTransitionMs : kShortTransitionMs;
}

QRectF dotFrame(quint64 i)
{
    return {kDotStep * double(i), 0.0, kDotSize, kDotSize};
}

QRectF dotsFrame(double viewWidth, double viewHeight, quint64 count)
{
    const double width = kDotStep * double(count) + kDotSize;
    // For 3 dots in a 600 by 375 view: width 81, x (600 - 81 + 22) / 2 = 270.5, y 375 - 8 - 15 =
    // 352.
    return {(viewWidth - width + kDotStep) * 0.5, viewHeight - kDotsBottomMargin - kDotSize, width, kDotSize};
}

} // namespace ZEPSliderRules
