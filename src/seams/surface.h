#pragma once
#include <cmath>
#include <cstdint>

// The drawing surface that the ring field draws on. One Win32 implementation
// (GDI onto the saver window), the software rasteriser of the tool and the
// preview picture (saver/raster.h), and a recording fake for the tests.
namespace spirelle {

// Colours are 0x00BBGGRR, red in the low byte.
using Colour = std::uint32_t;

// Coordinates are pixels of the ring field: (0, 0) is its top-left corner,
// y grows downward. When the field is drawn onto a window larger than the
// field (one window over all monitors, the field on the primary one), the
// implementation adds the field's origin inside that window (Saver_Geometry,
// saver/geometry.h) itself; the field never knows about it.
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
// sides. An empty box (right <= left or bottom <= top) draws nothing, as a
// zero-sized Ellipse draws nothing under GDI: a ring of speed 0 (radius 0) is
// handed to the surface every frame but leaves no mark.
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
    return static_cast<std::int32_t>(std::nearbyint(v)); // default mode: ties to even
}

inline Pixel_Box circle_box(float x, float y, float r) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r)) return {};
    const double cx = x, cy = y, cr = r < 0.0f ? -static_cast<double>(r) : static_cast<double>(r);
    return {circle_box_edge(cx - cr), circle_box_edge(cy - cr), circle_box_edge(cx + cr),
            circle_box_edge(cy + cr)};
}

} // namespace spirelle
