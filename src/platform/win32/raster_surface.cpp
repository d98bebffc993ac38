#include "platform/win32/raster_surface.h"

#include "platform/win32/win_text.h"
#include "saver/raster.h"

namespace spirelle::win32 {

namespace {

// How present() copies: a hidden switch for measuring, SPIRELLE_COPY=tiles (the
// default), bitblt, setdibits or stretchdibits (the last three copy the box of
// everything the frame changed).
enum class Copy { Tiles, Bit_Blt, Set_DI_Bits, Stretch_DI_Bits };

Copy copy_way() {
    const std::wstring v = environment_variable(L"SPIRELLE_COPY");
    if (v == L"bitblt") return Copy::Bit_Blt;
    if (v == L"setdibits") return Copy::Set_DI_Bits;
    if (v == L"stretchdibits") return Copy::Stretch_DI_Bits;
    return Copy::Tiles;
}

// Tiles of 16 x 16 pixels: a row of a tile is one cache line of the picture,
// and at 3840 x 2160 a frame of the ring field writes about a fifth of them,
// in about 1800 rectangles (each one BitBlt). Larger tiles copy more pixels,
// smaller ones make more calls than they save (scripts/bench).
constexpr int Tile_Shift = 4;

// The rasteriser draws straight into the DIB section's bits; present() copies
// the tiles the frame wrote onto the window. Under Wine every pixel copied costs
// twice (into the window's surface, then the X server's copy of the part
// flushed), and at 3840 x 2160 the box of a frame's circles is nearly the whole
// picture while the tiles they touch are a fifth of it.
class Raster_Target final : public Gdi_Target {
  public:
    Raster_Target(HDC window_dc, Field_Place place, Field_Dib dib, Colour background)
        : copy_(copy_way()), window_dc_(window_dc), place_(place), dc_(std::move(dib.dc)),
          bitmap_(std::move(dib.bitmap)), select_bitmap_(dc_.get(), bitmap_.get()),
          raster_(Pixel_View{dib.bits, place.width, place.height,
                             static_cast<std::ptrdiff_t>(place.width) * 4, Layout_Xrgb32}) {
        GdiFlush(); // GDI is done with the bits before they are written directly
        raster_.fill(background);
        if (copy_ == Copy::Tiles) raster_.track_tiles(Tile_Shift, Tile_Shift);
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
        switch (copy_) {
        case Copy::Tiles:
            for (const Pixel_Box& t : raster_.take_changed_tiles())
                BitBlt(window_dc_, place_.x + t.left, place_.y + t.top, t.right - t.left,
                       t.bottom - t.top, dc_.get(), t.left, t.top, SRCCOPY);
            break;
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
