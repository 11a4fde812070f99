#pragma once

#include <cmath>

namespace kl::windows {

// Window geometry is specified in twips (1/1440 inch); Qt's device-independent pixel is
// 1/96 inch, so one pixel is 15 twips.
constexpr int TwipsPerPixel = 15;

inline int pixelsFromTwips(double twips) {
    return int(std::nearbyint(twips / TwipsPerPixel));
}

constexpr int twipsFromPixels(int pixels) {
    return pixels * TwipsPerPixel;
}

} // namespace kl::windows
