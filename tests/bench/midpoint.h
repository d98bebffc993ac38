#pragma once
#include <cmath>
#include <cstdint>

#include "seams/surface.h"

// The plain way of drawing the benchmarks measure the rasteriser against:
// centre and radius rounded to whole pixels, the midpoint loop setting eight
// points a step, each through plot(x, y, value) with the colour as a 32-bit
// 0x00RRGGBB pixel value.
namespace spirelle::bench {

template <typename Plot>
void midpoint_circle(float x, float y, float r, Colour colour, Plot&& plot) {
    const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
    const int radius = static_cast<int>(std::lround(std::fabs(r)));
    const std::uint32_t v = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    int px = radius, py = 0, d = 1 - radius;
    while (px >= py) {
        plot(cx + px, cy + py, v);
        plot(cx - px, cy + py, v);
        plot(cx + px, cy - py, v);
        plot(cx - px, cy - py, v);
        plot(cx + py, cy + px, v);
        plot(cx - py, cy + px, v);
        plot(cx + py, cy - px, v);
        plot(cx - py, cy - px, v);
        ++py;
        if (d < 0) {
            d += 2 * py + 1;
        } else {
            --px;
            d += 2 * (py - px) + 1;
        }
    }
}

} // namespace spirelle::bench
