#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/colour.h"

// The layouts of pixels in the memory a picture is shown from, and the
// pixel value of a colour in each (the rasteriser's, saver/raster.h).
namespace spirelle {

// One colour of an indexed picture, whose pixel values name the cells of a
// colour map (an X display of 8 bits): the pixel that shows the colour, and the
// colour that pixel really shows, which may be only the nearest one to be had.
struct Indexed_Colour {
    Colour colour = 0;
    std::uint32_t pixel = 0;
    Colour shown = 0;
};

// How a picture's pixels lie in memory: 1, 2 or 4 bytes a pixel, stored as one
// native-endian 8-, 16- or 32-bit value. A colour's value is built from the
// masks of its three components (any position and width of mask: 8-8-8 in 32
// bits, 5-6-5 in 16 bits, ...), or, for an indexed picture, looked up in
// `indexed`, sorted by colour (the masks are then unused). The bits of
// alpha_mask are set in every value: a picture whose alpha counts (a canvas,
// a compositor's buffer) is opaque all over.
struct Pixel_Layout {
    std::uint8_t bytes_per_pixel = 4;
    std::uint32_t red_mask = 0x00FF0000, green_mask = 0x0000FF00, blue_mask = 0x000000FF;
    std::span<const Indexed_Colour> indexed{};
    std::uint32_t alpha_mask = 0;
};
// The 32-bit DIB section of Windows; an X TrueColor image of depth 24 or 32 on a
// little-endian machine.
inline constexpr Pixel_Layout Layout_Xrgb32{};
// The same with its top byte an opaque alpha.
inline constexpr Pixel_Layout Layout_Argb32{4, 0x00FF0000, 0x0000FF00, 0x000000FF, {}, 0xFF000000};
// The bytes R, G, B, A in memory, as a canvas's image data holds them.
inline constexpr Pixel_Layout Layout_Rgba_Bytes =
    std::endian::native == std::endian::little
        ? Pixel_Layout{4, 0x000000FF, 0x0000FF00, 0x00FF0000, {}, 0xFF000000}
        : Pixel_Layout{4, 0xFF000000, 0x00FF0000, 0x0000FF00, {}, 0x000000FF};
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
// (its top bits kept when the mask is narrower), or the indexed table's pixel;
// the alpha bits set. Worked out once a colour, never a pixel.
constexpr std::uint32_t to_pixel(const Pixel_Layout& layout, Colour colour) {
    using namespace layout_detail;
    if (!layout.indexed.empty()) return indexed_pixel(layout.indexed, colour) | layout.alpha_mask;
    return into_mask(colour & 0xFF, layout.red_mask) |
           into_mask((colour >> 8) & 0xFF, layout.green_mask) |
           into_mask((colour >> 16) & 0xFF, layout.blue_mask) | layout.alpha_mask;
}

// The colour of a pixel value, each component widened back to 8 bits (its top
// bits repeated below), exact for 8-bit masks; for an indexed picture, the
// colour the pixel shows (0 for a pixel not in the table). Alpha is no part of it.
constexpr Colour from_pixel(const Pixel_Layout& layout, std::uint32_t pixel) {
    using namespace layout_detail;
    if (!layout.indexed.empty()) {
        for (const Indexed_Colour& entry : layout.indexed)
            if (entry.pixel == (pixel & ~layout.alpha_mask)) return entry.shown;
        return 0;
    }
    return from_mask(pixel, layout.red_mask) | (from_mask(pixel, layout.green_mask) << 8) |
           (from_mask(pixel, layout.blue_mask) << 16);
}

} // namespace spirelle
