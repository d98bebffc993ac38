#pragma once
#include <cmath>
#include <cstdint>

#include "base/colour.h"
#include "base/round.h"

// The drawing surface that the ring field draws on: GDI onto a Windows
// window or its memory bitmap (platform/win32/gdi_surface.h), the software
// rasteriser (saver/raster.h) into the memory a front end shows or into its
// own, and the tests' recording and counting fakes. Which pixels a circle
// covers is the same for all of them (circle_box).
namespace spirelle {

// Coordinates are pixels of the ring field: (0, 0) is its top-left corner,
// y grows downward. When the field is drawn onto a window larger than the
// field (one window over all monitors, a field on each), the implementation
// adds the field's origin inside that window (Saver_Geometry, saver/geometry.h)
// itself; the field never knows about it.
class Surface {
  public:
    virtual ~Surface() = default;

    // One-pixel outline of the circle of centre (x, y) and radius r in this
    // colour; nothing is filled. Which pixels it covers is circle_box below.
    virtual void circle(float x, float y, float r, Colour colour) = 0;
};

// The pixels a circle covers, the same for GDI and the rasteriser: the box
// (x - r, y - r, x + r, y + r), each edge rounded to the nearest integer
// (ties to even), with left/top inclusive and right/bottom exclusive, exactly
// as GDI's Ellipse(left, top, right, bottom) with a one-pixel pen and a null
// brush. The outline is the ellipse inscribed in that box and touches all four
// sides. An empty box (right <= left or bottom <= top) and a one-pixel box draw
// nothing, as under GDI: a ring of speed 0 (radius 0) is handed to the surface
// every frame but leaves no mark.
struct Pixel_Box {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

// Edges are held within +-2^27 (GDI's coordinate range); a non-finite value
// gives an empty box. Field values stay far inside that range.
inline std::int32_t circle_box_edge(double v) {
    constexpr double Edge_Limit = 134217728.0; // 2^27
    if (v < -Edge_Limit) v = -Edge_Limit;
    if (v > Edge_Limit) v = Edge_Limit;
    return static_cast<std::int32_t>(round_ties_even(v));
}

// The smallest box holding both (an empty box adds nothing).
inline Pixel_Box united(const Pixel_Box& a, const Pixel_Box& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
            a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

inline Pixel_Box circle_box(float x, float y, float r) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r)) return {};
    const double cx = x, cy = y, cr = r < 0.0f ? -static_cast<double>(r) : static_cast<double>(r);
    return {circle_box_edge(cx - cr), circle_box_edge(cy - cr), circle_box_edge(cx + cr),
            circle_box_edge(cy + cr)};
}

} // namespace spirelle
