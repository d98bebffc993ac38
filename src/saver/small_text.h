#pragma once
#include <cstdint>
#include <string_view>

#include "saver/raster.h"

// A short label (the frame rate, "59.9 fps") in a font of its own, for a
// front end with no text of its own to draw it with: 5 x 7 dots a glyph, one
// dot between glyphs and a margin of two around them, each dot `dot` pixels
// a side. The digits, '.', ' ', 'f', 'p' and 's' have glyphs; any other
// character is a blank the width of one.
namespace spirelle {

struct Text_Size {
    std::int32_t width = 0, height = 0;
};

// The pixels the label of `text` takes, margin included.
Text_Size small_text_size(std::string_view text, int dot);

// The label drawn over the view's top-left corner (as much of it as the view
// holds): the margin and the space between the dots in `paper`, the dots in
// `ink`. Views of four bytes a pixel only; the values are the layout's.
void draw_small_text(const Pixel_View& view, std::string_view text, int dot, std::uint32_t ink,
                     std::uint32_t paper);

} // namespace spirelle
