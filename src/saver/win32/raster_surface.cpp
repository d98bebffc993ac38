/*
 * Draws one field's rings in software into a memory bitmap and copies the result to the window.
 * Circles touch only the bitmap; present() then moves the changed box across, while repaint() can
 * restore the whole field at any time from the same bitmap.
 */
#include "saver/win32/raster_surface.h"

#include <new>

#include "saver/raster.h"

namespace spirelle::win32 {

namespace {

// The rasteriser draws straight into the DIB section's bits; present() copies
// the box the frame changed onto the window, once.
class Raster_Surface final : public Gdi_Surface {
  public:
    Raster_Surface(HDC window_dc, Field_Place place, Field_Dib dib, Colour background)
        : window_dc_(window_dc), place_(place), dc_(std::move(dib.dc)),
          bitmap_(std::move(dib.bitmap)), select_bitmap_(dc_.get(), bitmap_.get()),
          raster_(Pixel_View{dib.bits, place.width, place.height,
                             static_cast<std::ptrdiff_t>(place.width) * 4, Layout_Xrgb32}) {
        GdiFlush(); // GDI is done with the bits before they are written directly
        raster_.fill(background);
    }
    void circle(float x, float y, float r, Colour c) override { raster_.circle(x, y, r, c); }
    void present() override {
        const Pixel_Box b = raster_.take_changed();
        if (b.empty()) return;
        // Box edges are relative to the field, right and bottom exclusive: with place_.x 1920, a
        // box from 10 to 30 lands at 1930, 20 wide.
        BitBlt(window_dc_, place_.x + b.left, place_.y + b.top, b.right - b.left, b.bottom - b.top,
               dc_.get(), b.left, b.top, SRCCOPY);
    }
    // Leaves the raster's changed box untouched, so the next present() still copies it.
    void repaint(HDC dc) override {
        BitBlt(dc, place_.x, place_.y, place_.width, place_.height, dc_.get(), 0, 0, SRCCOPY);
    }

  private:
    HDC window_dc_;
    Field_Place place_;
    Memory_DC dc_;
    Bitmap bitmap_;
    // Must stay declared after dc_ and bitmap_: it is built from both and destroyed before them.
    Select_Object select_bitmap_;
    Raster raster_;
};

} // namespace

std::unique_ptr<Gdi_Surface> make_raster_surface(HDC window_dc, Field_Place place,
                                                 Colour background) {
    try {
        auto dib = make_field_dib(window_dc, place);
        if (!dib) return nullptr;
        return std::make_unique<Raster_Surface>(window_dc, place, std::move(*dib), background);
    } catch (const std::bad_alloc&) {
        // Running out of memory gives the same nullptr as a missing DIB.
        return nullptr;
    }
}

} // namespace spirelle::win32
