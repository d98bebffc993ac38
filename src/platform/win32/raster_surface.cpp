#include "platform/win32/raster_surface.h"

#include "platform/win32/win_text.h"
#include "saver/raster.h"

#include <span>

namespace spirelle::win32 {

namespace {

// How present() copies: a hidden switch for measuring, SPIRELLE_COPY=changed
// (the default: the tiles or the box, whichever costs less), tiles, bitblt,
// setdibits or stretchdibits (the last three copy the box of everything the
// frame changed).
enum class Copy { Changed, Tiles, Bit_Blt, Set_DI_Bits, Stretch_DI_Bits };

Copy copy_way() {
    const std::wstring v = environment_variable(L"SPIRELLE_COPY");
    if (v == L"tiles") return Copy::Tiles;
    if (v == L"bitblt") return Copy::Bit_Blt;
    if (v == L"setdibits") return Copy::Set_DI_Bits;
    if (v == L"stretchdibits") return Copy::Stretch_DI_Bits;
    return Copy::Changed;
}

// Tiles of 16 x 16 pixels: a row of a tile is one cache line of the picture,
// and at 3840 x 2160 a frame of the ring field writes about a fifth of them,
// in about 1800 rectangles (each one BitBlt). Larger tiles copy more pixels,
// smaller ones make more calls than they save (scripts/bench).
constexpr int Tile_Shift = 4;

// What a copy costs under Wine, in pixels of one copy of a whole box: a call
// of its own about 1500, a pixel of a small rectangle about three (its rows
// are short, each a fresh cache line). At 3840 x 2160 the tiles cost less
// than the box, at 1920 x 1080 (some 600 rectangles over a third of the
// picture) more; the choice is made again every frame. Below 4 million pixels
// the box always wins, and keeping the tiles would only cost.
constexpr double Call_Cost = 1500, Tile_Pixel_Cost = 3;
constexpr double Tiles_From_Pixels = 4e6;

bool tiles_cost_less(std::span<const Pixel_Box> tiles, const Pixel_Box& box) {
    double cost = Call_Cost * static_cast<double>(tiles.size());
    for (const Pixel_Box& t : tiles)
        cost += Tile_Pixel_Cost * double(t.right - t.left) * double(t.bottom - t.top);
    return cost < double(box.right - box.left) * double(box.bottom - box.top);
}

// The rasteriser draws straight into the DIB section's bits; present() copies
// onto the window the tiles the frame wrote, or the box of its circles when
// that costs less. At 3840 x 2160 the box is nearly the whole picture while
// the tiles the circles touch are a fifth of it.
class Raster_Target final : public Gdi_Target {
  public:
    Raster_Target(HDC window_dc, Field_Place place, Field_Dib dib, Colour background)
        : copy_(copy_way()), window_dc_(window_dc), place_(place), dc_(std::move(dib.dc)),
          bitmap_(std::move(dib.bitmap)), select_bitmap_(dc_.get(), bitmap_.get()),
          raster_(Pixel_View{dib.bits, place.width, place.height,
                             static_cast<std::ptrdiff_t>(place.width) * 4, Layout_Xrgb32}) {
        GdiFlush(); // GDI is done with the bits before they are written directly
        raster_.fill(background);
        if (copy_ == Copy::Changed && double(place.width) * place.height < Tiles_From_Pixels)
            copy_ = Copy::Bit_Blt;
        if (copy_ == Copy::Changed || copy_ == Copy::Tiles)
            raster_.track_tiles(Tile_Shift, Tile_Shift);
        info_.bmiHeader.biSize = sizeof(info_.bmiHeader);
        info_.bmiHeader.biWidth = place.width;
        info_.bmiHeader.biHeight = -place.height;
        info_.bmiHeader.biPlanes = 1;
        info_.bmiHeader.biBitCount = 32;
        info_.bmiHeader.biCompression = BI_RGB;
    }
    Surface& surface() override { return raster_; }
    void present() override {
        const Pixel_Box b = raster_.take_changed();
        if (b.empty()) return;
        const int w = b.right - b.left, h = b.bottom - b.top;
        const void* bits = raster_.view().pixels;
        const std::span<const Pixel_Box> tiles = raster_.take_changed_tiles();
        Copy copy = copy_;
        if (copy == Copy::Changed) copy = tiles_cost_less(tiles, b) ? Copy::Tiles : Copy::Bit_Blt;
        switch (copy) {
        case Copy::Tiles:
            for (const Pixel_Box& t : tiles)
                BitBlt(window_dc_, place_.x + t.left, place_.y + t.top, t.right - t.left,
                       t.bottom - t.top, dc_.get(), t.left, t.top, SRCCOPY);
            break;
        case Copy::Changed:
        case Copy::Bit_Blt:
            BitBlt(window_dc_, place_.x + b.left, place_.y + b.top, w, h, dc_.get(), b.left, b.top,
                   SRCCOPY);
            break;
        case Copy::Set_DI_Bits:
            // A top-down DIB: start scan 0 is the top row, and the source y of the
            // box counts from the picture's bottom.
            SetDIBitsToDevice(window_dc_, place_.x + b.left, place_.y + b.top, w, h, b.left, b.top,
                              0, place_.height, bits, &info_, DIB_RGB_COLORS);
            break;
        case Copy::Stretch_DI_Bits:
            StretchDIBits(window_dc_, place_.x + b.left, place_.y + b.top, w, h, b.left,
                          place_.height - b.bottom, w, h, bits, &info_, DIB_RGB_COLORS, SRCCOPY);
            break;
        }
    }
    void repaint(HDC dc) override {
        BitBlt(dc, place_.x, place_.y, place_.width, place_.height, dc_.get(), 0, 0, SRCCOPY);
    }

  private:
    Copy copy_;
    BITMAPINFO info_{};
    HDC window_dc_;
    Field_Place place_;
    Memory_DC dc_;
    Bitmap bitmap_;
    Select_Object select_bitmap_;
    Raster raster_;
};

} // namespace

std::unique_ptr<Gdi_Target> make_raster_target(HDC window_dc, Field_Place place,
                                               Colour background) {
    auto dib = make_field_dib(window_dc, place);
    if (!dib) return nullptr;
    return std::make_unique<Raster_Target>(window_dc, place, std::move(*dib), background);
}

} // namespace spirelle::win32
