#pragma once

#include <cmath>

// Layout sizes are given in twips (1/1440 inch); the screen has 96 dpi, so 15
// twips make one pixel.
inline int Twips(int twips) {
    return static_cast<int>(std::lround(twips / 15.0));
}
