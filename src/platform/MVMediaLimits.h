#pragma once

#include <cstdint>

// The largest facts a real file has. A header beyond them is broken or
// hostile: believing it would make the player allocate gigabytes or decode
// for minutes, so such files are refused.
namespace MVMediaLimits {

// No codec samples sound faster than this.
constexpr int kMaxSampleRate = 768000;
// Pictures: at most this many pixels on a side, and this many in all.
constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t(8192) * 8192;

inline bool sampleRateWithinBounds(int rate)
{
    return rate <= kMaxSampleRate;
}

inline bool pictureWithinBounds(int width, int height)
{
    return width <= kMaxPictureSide && height <= kMaxPictureSide && int64_t(width) * height <= kMaxPicturePixels;
}

} // namespace MVMediaLimits
