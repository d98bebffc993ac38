#pragma once
#include <cstdint>
#include <span>

// Where the saver window and the ring field go on a desktop of one or more
// monitors. The window covers the whole virtual screen (the bounding box of
// all monitors) so that no monitor shows the desktop; the ring field lives on
// the primary monitor, whose size is Scr_Width x Scr_Height. The rest of the
// window is the background colour.
namespace spirelle {

// The difference of two coordinates, worked in 64 bits (corners may lie more
// than 2^31 apart) and held to the 32-bit range.
std::int32_t span_between(std::int32_t from, std::int32_t to);

struct Screen_Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0; // right/bottom exclusive
    std::int32_t width() const { return span_between(left, right); }
    std::int32_t height() const { return span_between(top, bottom); }
};

struct Monitor {
    Screen_Rect rect; // virtual-screen coordinates (the primary's top-left is 0, 0)
    bool primary = false;
};

struct Saver_Geometry {
    Screen_Rect window;       // the saver window, virtual-screen coordinates
    std::int32_t field_x = 0; // the field's top-left inside the window (client pixels)
    std::int32_t field_y = 0;
    std::int16_t Scr_Width = 0; // the field's size: the primary monitor's
    std::int16_t Scr_Height = 0;
};

// The primary is the monitor flagged primary, else the first one listed.
// An empty list gives an empty window and field. Monitors with no area are
// ignored. The field's size is held to 0..32767, the range of Scr_Width.
Saver_Geometry saver_geometry(std::span<const Monitor> monitors);

} // namespace spirelle
