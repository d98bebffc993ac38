#pragma once
#include <cstdint>
#include <optional>

// The preview pane's size, worked out from the host window's rectangle as
// the pane's twips sizes: each a 16-bit whole number of twips, so a host more
// than 32767 twips wide or high (2184 pixels at 15 twips per pixel) gets no
// pane at all.
namespace spirelle {

inline constexpr int Preview_Picture_Width = 152;
inline constexpr int Preview_Picture_Height = 112;

struct Host_Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0; // screen pixels
};

struct Preview_Size {
    std::int16_t width_tw = 0, height_tw = 0; // the pane, twips
    std::int32_t width_px = 0, height_px = 0; // the pane, pixels (never negative)
};

// Twips per pixel at a screen resolution in dots per inch (15 at 96).
float twips_per_pixel(int dots_per_inch);

// nullopt when a twips size does not fit 16 bits.
std::optional<Preview_Size> preview_size(const Host_Rect& host, float twips_per_pixel_x,
                                         float twips_per_pixel_y);

} // namespace spirelle
