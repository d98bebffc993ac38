#pragma once
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

// The drawing surface that the ring field draws on. One Win32 implementation
// (GDI onto the saver window), the software rasteriser of the tool and the
// preview picture (saver/raster.h), and a recording fake for the tests.
namespace spirelle {

// Colours are 0x00BBGGRR, red in the low byte.
using Colour = std::uint32_t;

// One colour of an indexed picture, whose pixel values name the cells of a
// colour map (an X display of 8 bits): the pixel that shows the colour, and the
// colour that pixel really shows, which may be only the nearest one to be had.
struct Indexed_Colour {
    Colour colour = 0;
    std::uint32_t pixel = 0;
    Colour shown = 0;
};

// How a surface's pixels lie in memory: 1, 2 or 4 bytes a pixel, stored as one
// native-endian 8-, 16- or 32-bit value. A colour's value is built from the
// masks of its three components (any position and width of mask: 8-8-8 in 32
// bits, 5-6-5 in 16 bits, ...), or, for an indexed picture, looked up in
// `indexed`, sorted by colour (the masks are then unused).
struct Pixel_Layout {
    std::uint8_t bytes_per_pixel = 4;
    std::uint32_t red_mask = 0x00FF0000, green_mask = 0x0000FF00, blue_mask = 0x000000FF;
    std::span<const Indexed_Colour> indexed{};
};
// The 32-bit DIB section of Windows; an X TrueColor image of depth 24 or 32 on a
// little-endian machine.
inline constexpr Pixel_Layout Layout_Xrgb32{};
// An X TrueColor image of depth 16.
inline constexpr Pixel_Layout Layout_Rgb565{2, 0xF800, 0x07E0, 0x001F};

namespace layout_detail {

// The lowest set bit's place and the number of set bits of a mask.
constexpr int mask_shift(std::uint32_t mask) { return mask ? std::countr_zero(mask) : 0; }
constexpr int mask_width(std::uint32_t mask) { return std::popcount(mask); }

// An 8-bit component into a mask of any width: the top bits when narrower, the
// bits repeated below when wider.
constexpr std::uint32_t into_mask(std::uint32_t v8, std::uint32_t mask) {
    const int width = mask_width(mask);
    if (width == 0) return 0;
    std::uint32_t v = 0;
    for (int have = 0; have < width; have += 8)
        v = (v << 8) | v8;
    const int have = (width + 7) / 8 * 8;
    return ((v >> (have - width)) << mask_shift(mask)) & mask;
}

// A component of any width back to 8 bits: its top bits, with the value repeated
// below when narrower, so that full scale stays full scale.
constexpr std::uint32_t from_mask(std::uint32_t pixel, std::uint32_t mask) {
    const int width = mask_width(mask);
    if (width == 0) return 0;
    const std::uint32_t v = (pixel & mask) >> mask_shift(mask);
    if (width >= 8) return v >> (width - 8);
    std::uint32_t out = 0;
    for (int have = 0; have < 8; have += width)
        out = (out << width) | v;
    const int have = (8 + width - 1) / width * width;
    return out >> (have - 8);
}

constexpr std::int32_t distance2(Colour a, Colour b) {
    std::int32_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int32_t d =
            std::int32_t((a >> shift) & 0xFF) - std::int32_t((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// The entry of a (not empty) table whose shown colour is nearest, in the sum of
// the squares of the components' differences; of equals, the lowest pixel.
constexpr const Indexed_Colour& nearest(std::span<const Indexed_Colour> table, Colour colour) {
    const Indexed_Colour* best = &table[0];
    for (const Indexed_Colour& entry : table) {
        const std::int32_t d = distance2(entry.shown, colour), b = distance2(best->shown, colour);
        if (d < b || (d == b && entry.pixel < best->pixel)) best = &entry;
    }
    return *best;
}

// The pixel of a colour of the table; for a colour it lacks, the pixel whose
// colour is nearest (a table with every colour drawn never gets here).
constexpr std::uint32_t indexed_pixel(std::span<const Indexed_Colour> table, Colour colour) {
    std::size_t low = 0, high = table.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (table[middle].colour < colour)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < table.size() && table[low].colour == colour) return table[low].pixel;
    return nearest(table, colour).pixel;
}

} // namespace layout_detail

// The pixel value of a colour: each 8-bit component scaled to its mask's width
// (its top bits kept when the mask is narrower), or the indexed table's pixel.
constexpr std::uint32_t to_pixel(const Pixel_Layout& layout, Colour colour) {
    using namespace layout_detail;
    if (!layout.indexed.empty()) return indexed_pixel(layout.indexed, colour);
    return into_mask(colour & 0xFF, layout.red_mask) |
           into_mask((colour >> 8) & 0xFF, layout.green_mask) |
           into_mask((colour >> 16) & 0xFF, layout.blue_mask);
}

// The colour of a pixel value, each component widened back to 8 bits (its top
// bits repeated below), exact for 8-bit masks; for an indexed picture, the
// colour the pixel shows (0 for a pixel not in the table).
constexpr Colour from_pixel(const Pixel_Layout& layout, std::uint32_t pixel) {
    using namespace layout_detail;
    if (!layout.indexed.empty()) {
        for (const Indexed_Colour& entry : layout.indexed)
            if (entry.pixel == pixel) return entry.shown;
        return 0;
    }
    return from_mask(pixel, layout.red_mask) | (from_mask(pixel, layout.green_mask) << 8) |
           (from_mask(pixel, layout.blue_mask) << 16);
}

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
    return static_cast<std::int32_t>(std::nearbyint(v)); // default mode: ties to even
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
