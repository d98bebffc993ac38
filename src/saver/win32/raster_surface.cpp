#include "saver/win32/raster_surface.h"

#include <algorithm>
#include <cstdint>

#include "saver/raster.h"

namespace spirelle::win32 {

namespace {

class Raster_Surface final : public Gdi_Surface {
  public:
    Raster_Surface(HDC window_dc, Field_Place place, Memory_DC dc, Bitmap bitmap, void* bits,
                   Colour background)
        : window_dc_(window_dc), place_(place), raster_(place.width, place.height),
          dc_(std::move(dc)), bitmap_(std::move(bitmap)), select_bitmap_(dc_.get(), bitmap_.get()),
          bits_(static_cast<std::uint8_t*>(bits)) {
        raster_.fill(background);
        dirty_top_ = 0;
        dirty_bottom_ = place.height;
        copy_rows();
    }
    void circle(float x, float y, float r, Colour c) override {
        raster_.circle(x, y, r, c);
        const Pixel_Box b = circle_box(x, y, r);
        if (b.empty()) return;
        dirty_top_ = std::min(dirty_top_, std::max(b.top, 0));
        dirty_bottom_ = std::max(dirty_bottom_, std::min(b.bottom + 1, place_.height));
    }
    void present() override {
        if (dirty_top_ < dirty_bottom_) {
            copy_rows();
            BitBlt(window_dc_, place_.x, place_.y + dirty_top_, place_.width,
                   dirty_bottom_ - dirty_top_, dc_.get(), 0, dirty_top_, SRCCOPY);
        }
        dirty_top_ = place_.height;
        dirty_bottom_ = 0;
    }
    void repaint(HDC dc) override {
        BitBlt(dc, place_.x, place_.y, place_.width, place_.height, dc_.get(), 0, 0, SRCCOPY);
    }

  private:
    // The changed rows, R G B to the bitmap's B G R x.
    void copy_rows() {
        const std::uint8_t* src = raster_.rgb().data();
        const std::size_t w = static_cast<std::size_t>(place_.width);
        for (int y = dirty_top_; y < dirty_bottom_; ++y) {
            const std::uint8_t* s = src + static_cast<std::size_t>(y) * w * 3;
            std::uint8_t* d = bits_ + static_cast<std::size_t>(y) * w * 4;
            for (std::size_t x = 0; x < w; ++x, s += 3, d += 4) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                d[3] = 0;
            }
        }
        GdiFlush();
    }

    HDC window_dc_;
    Field_Place place_;
    Raster raster_;
    Memory_DC dc_;
    Bitmap bitmap_;
    Select_Object select_bitmap_;
    std::uint8_t* bits_;
    int dirty_top_ = 0, dirty_bottom_ = 0; // rows [top, bottom) changed since the last present
};

} // namespace

std::unique_ptr<Gdi_Surface> make_raster_surface(HDC window_dc, Field_Place place,
                                                 Colour background) {
    auto dib = make_field_dib(window_dc, place);
    if (!dib) return nullptr;
    return std::make_unique<Raster_Surface>(window_dc, place, std::move(dib->dc),
                                            std::move(dib->bitmap), dib->bits, background);
}

} // namespace spirelle::win32
