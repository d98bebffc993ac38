/*
 * Draws a short label straight into 32-bit pixels from a table of dot glyphs. The size function
 * and the drawing share the same layout constants. Drawing walks the pixels of the label's box,
 * works back from each to the dot, the character and the column it falls in, and writes ink or
 * paper. Nothing is stored between calls.
 */
#include "saver/small_text.h"

#include <algorithm>
#include <array>

namespace spirelle {

namespace {

constexpr int Glyph_Width = 5, Glyph_Height = 7, Margin = 2;

struct Glyph {
    char c;
    std::array<std::uint8_t, Glyph_Height> rows; // bit 4 the leftmost dot
};

constexpr Glyph Glyphs[] = {
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {'f', {0b00110, 0b01001, 0b01000, 0b11100, 0b01000, 0b01000, 0b01000}},
    {'p', {0b00000, 0b00000, 0b11110, 0b10001, 0b11110, 0b10000, 0b10000}},
    {'s', {0b00000, 0b00000, 0b01111, 0b10000, 0b01110, 0b00001, 0b11110}},
};

const Glyph* glyph(char c) {
    for (const Glyph& g : Glyphs)
        if (g.c == c) return &g;
    // A space ends here, and draw_small_text then leaves its dots in paper.
    return nullptr;
}

} // namespace

Text_Size small_text_size(std::string_view text, int dot) {
    dot = std::max(dot, 1);
    if (text.empty()) return {};
    const auto n = static_cast<std::int32_t>(text.size());
    // Each character takes 6 columns, and the gap after the last is dropped: "59.9 fps" at dot 2
    // is (4 + 48 - 1) * 2 = 102 by 11 * 2 = 22 pixels.
    return {(2 * Margin + n * (Glyph_Width + 1) - 1) * dot, (2 * Margin + Glyph_Height) * dot};
}

void draw_small_text(const Pixel_View& view, std::string_view text, int dot, std::uint32_t ink,
                     std::uint32_t paper) {
    if (!view.pixels || view.layout.bytes_per_pixel != 4) return;
    dot = std::max(dot, 1);
    const Text_Size size = small_text_size(text, dot);
    const std::int32_t width = std::min(size.width, view.width);
    const std::int32_t height = std::min(size.height, view.height);
    for (std::int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::byte*>(view.pixels) +
                                                     y * view.stride);
        const std::int32_t dot_row = y / dot - Margin;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int32_t dot_column = x / dot - Margin;
            const std::int32_t k = dot_column / (Glyph_Width + 1);
            const std::int32_t in = dot_column % (Glyph_Width + 1);
            bool on = false;
            // With dot 2, x = 16 is dot column 6: character 1, column 0, shift 4, the leftmost
            // bit. Negative columns and rows are the left and top margin; the right margin can
            // reach k equal to the length, so k is checked before the text is read.
            if (dot_row >= 0 && dot_row < Glyph_Height && dot_column >= 0 && in < Glyph_Width &&
                k < static_cast<std::int32_t>(text.size()))
                if (const Glyph* g = glyph(text[static_cast<std::size_t>(k)]))
                    on = (g->rows[static_cast<std::size_t>(dot_row)] >> (Glyph_Width - 1 - in)) & 1;
            row[x] = on ? ink : paper;
        }
    }
}

} // namespace spirelle
