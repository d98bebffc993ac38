#pragma once
#include <cmath>
#include <cstdint>

// Colours as the settings hold them: 0x00BBGGRR in 32 signed bits.
namespace spirelle {

// A colour as drawn: 0x00BBGGRR, red in the low byte.
using Colour = std::uint32_t;

// A stored colour as it is drawn: the high byte, which only a hand-edited
// file gives, is dropped.
constexpr Colour drawn_colour(std::int32_t stored) {
    return static_cast<std::uint32_t>(stored) & 0x00FFFFFFu;
}

struct Colour_Parts {
    std::int32_t red, green, blue;
};

// The components of a colour, split in double precision floor by floor: blue
// is everything above the green byte.
inline Colour_Parts split_colour(double colour) {
    Colour_Parts out{};
    out.red = static_cast<std::int32_t>(colour - std::floor(colour / 256.0) * 256.0);
    colour = std::floor(colour / 256.0);
    out.green = static_cast<std::int32_t>(colour - std::floor(colour / 256.0) * 256.0);
    colour = std::floor(colour / 256.0);
    out.blue = static_cast<std::int32_t>(colour);
    return out;
}

} // namespace spirelle
