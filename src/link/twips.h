#pragma once

#include <QRect>
#include <cmath>

// Layout sizes are kept in twips; the screen has 15 twips per pixel (96 dpi).
// Edges are converted rather than sizes, so rectangles that touch in twips
// still touch in pixels.
inline int TwipsToPixels(double twips) { return int(std::lround(twips / 15.0)); }

inline QRect TwipsRect(double left, double top, double width, double height)
{
    const int x = TwipsToPixels(left);
    const int y = TwipsToPixels(top);
    return QRect(x, y, TwipsToPixels(left + width) - x, TwipsToPixels(top + height) - y);
}
