#pragma once
#include <cstdint>
#include <optional>

// The preview pane's size, worked out from the host window's rectangle: the
// pane fills its host at any size. And what the pane does after each look at
// its host while its ring field runs: follow the host's size, pause while it
// cannot be seen, end when it is gone.
namespace spirelle {

inline constexpr int Preview_Picture_Width = 152;
inline constexpr int Preview_Picture_Height = 112;

struct Host_Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0; // screen pixels
};

struct Preview_Size {
    // The pane in twips, each a 16-bit whole number, held to 32767 for a pane
    // larger than that (more than 2184 pixels at 15 twips per pixel).
    std::int16_t width_tw = 0, height_tw = 0;
    std::int32_t width_px = 0, height_px = 0; // the pane, pixels (never negative)
};

// Twips per pixel at a screen resolution in dots per inch (15 at 96).
float twips_per_pixel(int dots_per_inch);

// The pane's size: within 16-bit twips, the twips rounded and back to pixels
// as the window is sized; beyond them, the host's own pixels.
Preview_Size preview_size(const Host_Rect& host, float twips_per_pixel_x, float twips_per_pixel_y);

// The ring field of a pane of this many pixels: the pane's own size, held to
// the largest field; nullopt for a pane without area, which draws nothing.
struct Field_Size {
    std::int16_t width = 0, height = 0;
    bool operator==(const Field_Size&) const = default;
};
std::optional<Field_Size> preview_field_size(std::int32_t width_px, std::int32_t height_px);

// Where that field lies in the pane: centred, so that a pane larger than the
// largest field shows it in its middle with the background around it.
struct Field_Origin {
    std::int32_t x = 0, y = 0;
    bool operator==(const Field_Origin&) const = default;
};
Field_Origin preview_field_origin(std::int32_t width_px, std::int32_t height_px, Field_Size field);

// What the pane sees of its host at a look.
struct Host_Look {
    bool alive = false; // the host's window is still there
    bool shown = false; // it and its ancestors are visible, its top window not minimised
    Host_Rect client;   // its client area
};

struct Pane_Step {
    bool end = false;    // the host is gone: the pane and the process end
    bool resize = false; // the pane takes `size` and its field starts afresh
    Preview_Size size;   // the pane's size after this look
    bool paused = false; // nobody can see the pane, or it has no area: draw nothing
};

// The pane of size `now` after a look at its host. It follows the host's
// client size, whatever it is.
Pane_Step follow_host(const Host_Look& look, const Preview_Size& now, float twips_per_pixel_x,
                      float twips_per_pixel_y);

} // namespace spirelle
