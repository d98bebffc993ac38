#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Where the saver window and its ring fields go on a desktop of one or more
// monitors. The window covers the whole virtual screen (the bounding box of
// all monitors) so that no monitor shows the desktop; the fields lie on it as
// the monitor layout says, and the rest of the window is the background
// colour.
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

// The values of the setting Monitor_Layout (ﾓﾆﾀｰ).
enum class Monitor_Layout : std::int16_t {
    Each = 0,    // every monitor a field of its own size
    Across = 1,  // one field over the whole desktop
    Primary = 2, // the primary alone; the others show the background
};

// The layout a stored value names; any other value is the default, Each.
Monitor_Layout monitor_layout(std::int16_t value);

struct Window_Field {
    std::int32_t x = 0, y = 0;          // the field's top-left inside the window (client pixels)
    std::int16_t width = 0, height = 0; // the field's size (Scr_Width, Scr_Height)
};

struct Saver_Geometry {
    Screen_Rect window; // the saver window, virtual-screen coordinates
    // In drawing order: the primary's first (Each, Primary), then the other
    // monitors' in the order they were listed; Across has the one.
    std::vector<Window_Field> fields;
};

// A field as one output (a monitor, a compositor's output) shows it: the
// field's place in the geometry's order, and the output's top-left in the
// field's own coordinates (a picture of the output draws the field at that
// origin, Raster::set_origin). A field across several outputs is one part
// of each.
struct Output_Part {
    std::size_t field = 0;
    std::int32_t origin_x = 0, origin_y = 0;
};

// The parts of the fields that overlap the output (virtual-screen
// coordinates), in drawing order; none for an output that only shows the
// background.
std::vector<Output_Part> output_parts(const Saver_Geometry& geometry, const Screen_Rect& output);

// The primary is the monitor flagged primary, else the first one listed.
// Monitors with no area are ignored; a list without any gives an empty
// window and no field. Each field is centred on its monitor (Across: on the
// window) and its sides are held to 0..Max_Field_Side, the range of
// Scr_Width.
Saver_Geometry saver_geometry(std::span<const Monitor> monitors, Monitor_Layout layout);

} // namespace spirelle
