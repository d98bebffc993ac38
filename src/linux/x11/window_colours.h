#pragma once
#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "saver/pixel_layout.h"

// How the colours drawn become the pixel values of a window: the colour masks
// of a TrueColor visual at 16 or 32 bits a pixel, or, for any other visual (an
// 8-bit PseudoColor display, a StaticColor, GrayScale or DirectColor one),
// cells of the window's colormap allocated read-only for the colours drawn,
// and for a colour whose own cell cannot be had (a full colormap), the nearest
// of the cells it can share.
namespace spirelle::x11 {

// The pixel layout of a TrueColor visual at 16 or 32 bits a pixel, from its
// colour masks; nullopt for any other visual or pixel size.
std::optional<Pixel_Layout> layout_of(const Visual* visual, int bits_per_pixel);

// The bits per pixel of the server's images of this depth (0 when it has none).
int bits_per_pixel_of(Display* display, int depth);

class Window_Colours {
  public:
    // The colours of a window of these attributes, for the colours that will be
    // drawn (the colormap's cells are allocated for those); null, with the
    // reason in `error`, when no colour can be shown in it. The first colour
    // (the background) is allocated first, the rest coarse to fine in their
    // order, so that a colormap that runs out still covers their range.
    static std::unique_ptr<Window_Colours> make(Display* display,
                                                const XWindowAttributes& attributes,
                                                std::span<const Colour> colours,
                                                std::string& error);
    ~Window_Colours();
    Window_Colours(const Window_Colours&) = delete;
    Window_Colours& operator=(const Window_Colours&) = delete;

    // The pixel value that shows a colour (the nearest one to be had).
    unsigned long pixel(Colour colour) const { return to_pixel(layout_, colour); }
    // The layout a picture of this window is drawn in; its indexed table lives
    // as long as this object.
    const Pixel_Layout& layout() const { return layout_; }
    // Whether the rasteriser can draw images of the window's pixel size; when
    // not, `why` says so in one line, and the window can only be cleared.
    bool drawable(std::string& why) const;

  private:
    Window_Colours(Display* display, Colormap colormap, int bits_per_pixel)
        : display_(display), colormap_(colormap), bits_per_pixel_(bits_per_pixel) {}
    // A cell allocated for a colour: kept in the table, freed at the end.
    void hold(Colour colour, const XColor& cell);

    Display* display_;
    Colormap colormap_;
    int bits_per_pixel_;
    Pixel_Layout layout_{};
    std::vector<Indexed_Colour> table_;    // sorted by colour
    std::vector<unsigned long> allocated_; // the cells this program holds
};

} // namespace spirelle::x11
