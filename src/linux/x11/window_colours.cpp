/*
 * Finds how colours are written as pixels of a given window. A suitable TrueColor visual needs
 * only its channel masks, and make() returns at once with no cell allocated. Otherwise make()
 * builds a table from colour to colormap cell in three passes: the wanted colours are allocated,
 * then, if some failed, cells already in the colormap are shared, and what is still missing takes
 * the nearest colour held. The object keeps the allocated pixels and gives them back when
 * destroyed.
 */
#include "linux/x11/window_colours.h"

#include <algorithm>

namespace spirelle::x11 {

namespace {

// X channels have 16 bits; the high byte of each is kept, with red in the lowest byte of a Colour.
Colour colour_of(const XColor& c) {
    return static_cast<Colour>((c.red >> 8) | (c.green >> 8) << 8 | (c.blue >> 8) << 16);
}

// Multiplying by 257 repeats the byte, 0x80 becoming 0x8080 and 0xFF becoming 0xFFFF, so full
// intensity stays full and colour_of gives the same byte back.
XColor x_colour(Colour colour) {
    XColor c{};
    c.red = static_cast<unsigned short>((colour & 0xFF) * 257);
    c.green = static_cast<unsigned short>(((colour >> 8) & 0xFF) * 257);
    c.blue = static_cast<unsigned short>(((colour >> 16) & 0xFF) * 257);
    c.flags = DoRed | DoGreen | DoBlue;
    return c;
}

// The first colour, then the rest at halving strides: every 128th, every
// 64th, ..., so that any prefix of the order spreads over the whole range.
std::vector<Colour> coarse_to_fine(std::span<const Colour> colours) {
    std::vector<Colour> order;
    if (colours.empty()) return order;
    order.push_back(colours[0]);
    const std::span<const Colour> rest = colours.subspan(1);
    std::vector<bool> taken(rest.size(), false);
    std::size_t step = 1;
    while (step * 2 <= rest.size())
        step *= 2;
    // With colours a b c d e the rest is b c d e and the first stride is 4: it takes b, stride 2
    // adds d, stride 1 adds c and e, giving a b d c e. The last stride is 1, so none is left out.
    for (; step > 0; step /= 2)
        for (std::size_t i = 0; i < rest.size(); i += step)
            if (!taken[i]) {
                taken[i] = true;
                order.push_back(rest[i]);
            }
    return order;
}

// The cells of a larger colormap are not all tried: a round trip each.
constexpr int Max_Cells_Tried = 4096;

} // namespace

// The entry keeps both the colour asked for and the one the cell really has, as the server may
// grant only a near match.
void Window_Colours::hold(Colour colour, const XColor& cell) {
    if (std::find(allocated_.begin(), allocated_.end(), cell.pixel) == allocated_.end())
        allocated_.push_back(cell.pixel);
    table_.push_back({colour, static_cast<std::uint32_t>(cell.pixel), colour_of(cell)});
}

// No value means the masks cannot be used and make() must go through the colormap. Masks have to
// fit the pixel: at 16 bits, none may reach above 0xFFFF.
std::optional<Pixel_Layout> layout_of(const Visual* visual, int bits_per_pixel) {
    if (!visual || visual->c_class != TrueColor) return std::nullopt;
    if (bits_per_pixel != 16 && bits_per_pixel != 32) return std::nullopt;
    const unsigned long all = visual->red_mask | visual->green_mask | visual->blue_mask;
    if (!visual->red_mask || !visual->green_mask || !visual->blue_mask ||
        (bits_per_pixel == 16 && all > 0xFFFF) || all > 0xFFFFFFFFul)
        return std::nullopt;
    return Pixel_Layout{static_cast<std::uint8_t>(bits_per_pixel / 8),
                        static_cast<std::uint32_t>(visual->red_mask),
                        static_cast<std::uint32_t>(visual->green_mask),
                        static_cast<std::uint32_t>(visual->blue_mask)};
}

// Gives 0 when the server lists no format for the depth; layout_of then refuses it, and the
// indexed layout gets 0 bytes per pixel.
int bits_per_pixel_of(Display* display, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    int bits = 0;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    if (formats) XFree(formats);
    return bits;
}

std::unique_ptr<Window_Colours> Window_Colours::make(Display* display,
                                                     const XWindowAttributes& attributes,
                                                     std::span<const Colour> colours,
                                                     std::string& error) {
    const int bits = bits_per_pixel_of(display, attributes.depth);
    std::unique_ptr<Window_Colours> out(new Window_Colours(display, attributes.colormap, bits));
    if (const auto layout = layout_of(attributes.visual, bits)) {
        out->layout_ = *layout;
        return out;
    }
    if (attributes.colormap == None) {
        error = "the window has no colormap to take colours from";
        return nullptr;
    }
    std::vector<Colour> missing, seen;
    // The order matters when the colormap fills up partway: the colours already granted are then
    // spread over the range, and a missing one has a neighbour not far off.
    for (const Colour wanted : coarse_to_fine(colours)) {
        const Colour colour = wanted & 0x00FFFFFFu;
        // seen is kept sorted for this search. It takes in failed colours as well as granted ones,
        // so a repeated colour costs no second request and gets no second table entry.
        const auto at = std::lower_bound(seen.begin(), seen.end(), colour);
        if (at != seen.end() && *at == colour) continue;
        seen.insert(at, colour);
        XColor c = x_colour(colour);
        if (XAllocColor(display, attributes.colormap, &c))
            out->hold(colour, c);
        else
            missing.push_back(colour);
    }
    // A full colormap may still hold cells of other colours that any client
    // may share: each cell's colour is tried once, and those to be had join.
    if (!missing.empty()) {
        std::vector<XColor> cells(static_cast<std::size_t>(
            std::clamp(attributes.visual->map_entries, 0, Max_Cells_Tried)));
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i].pixel = i;
        XQueryColors(display, attributes.colormap, cells.data(), static_cast<int>(cells.size()));
        // Each cell is a copy because XAllocColor overwrites its pixel and channels with what was
        // granted. A cell that its owner may still change cannot be shared, but the request may
        // then find another cell or fail, and a failure is just passed over.
        for (XColor c : cells) {
            const Colour colour = colour_of(c);
            const auto at = std::lower_bound(seen.begin(), seen.end(), colour);
            if (at != seen.end() && *at == colour) continue;
            seen.insert(at, colour);
            c.flags = DoRed | DoGreen | DoBlue;
            if (XAllocColor(display, attributes.colormap, &c)) out->hold(colour, c);
        }
    }
    // The nearest-colour step below needs at least one held colour to choose from.
    if (out->table_.empty()) {
        error = "no colour of the window's colormap could be had";
        return nullptr;
    }
    const std::vector<Indexed_Colour> had = out->table_;
    for (const Colour colour : missing) {
        const Indexed_Colour& nearest = layout_detail::nearest(had, colour);
        out->table_.push_back({colour, nearest.pixel, nearest.shown});
    }
    std::sort(out->table_.begin(), out->table_.end(),
              [](const Indexed_Colour& a, const Indexed_Colour& b) { return a.colour < b.colour; });
    // Pixel sizes other than 8, 16 and 32 bits become 0 bytes, the mark that drawable() tests; 24
    // bits is one such case.
    const std::uint8_t bytes = bits == 8 || bits == 16 || bits == 32 ? bits / 8 : 0;
    out->layout_ = Pixel_Layout{bytes, 0, 0, 0, out->table_};
    return out;
}

Window_Colours::~Window_Colours() {
    if (!allocated_.empty())
        XFreeColors(display_, colormap_, allocated_.data(), static_cast<int>(allocated_.size()), 0);
}

bool Window_Colours::drawable(std::string& why) const {
    if (layout_.bytes_per_pixel != 0) return true;
    why = "the window's pixels are " + std::to_string(bits_per_pixel_) +
          " bits each, which cannot be drawn in; the window shows the background alone";
    return false;
}

} // namespace spirelle::x11
