#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "saver/change_map.h"
#include "saver/pixel_layout.h"
#include "seams/surface.h"

// A software surface: a picture in memory, in the layout it is shown in, on
// which circles are drawn pixel for pixel as GDI draws them (circle_box in
// seams/surface.h), clipped to the picture. The Win32 raster surface draws
// straight into its DIB section's bits; spirelle-tool render and the preview
// picture draw into memory of their own.
namespace spirelle {

// Memory the rasteriser draws into without owning it: a DIB section's bits, an
// XImage's data.
struct Pixel_View {
    void* pixels = nullptr;
    std::int32_t width = 0, height = 0;
    std::ptrdiff_t stride = 0; // bytes from one row to the next (top row first)
    Pixel_Layout layout{};
};

class Raster : public Surface {
  public:
    // Owns its memory, filled with pixel value 0; negative sizes are taken as 0.
    // Throws std::bad_alloc when the memory cannot be had.
    Raster(std::int32_t width, std::int32_t height, Pixel_Layout layout = Layout_Xrgb32);
    // Draws into the view's memory, which must outlive the raster (and so must
    // the table of an indexed layout). A view without
    // memory, of a negative size, of other than 1, 2 or 4 bytes a pixel or with rows
    // narrower than its width is taken as a picture of size 0.
    explicit Raster(Pixel_View view);

    // The picture shows a larger field's part from the field's (x, y) on (one
    // output of several under one field): a circle of the field is drawn
    // there, clipped to the picture, pixel for pixel as on the whole field.
    void set_origin(std::int32_t x, std::int32_t y);

    std::int32_t width() const { return view_.width; }
    std::int32_t height() const { return view_.height; }
    const Pixel_Layout& layout() const { return view_.layout; }
    Pixel_View view() const { return view_; } // the memory, owned or not

    void fill(Colour colour); // marks the whole picture changed
    void circle(float x, float y, float r, Colour colour) override;
    // The outline GDI's Ellipse draws for a pixel box (left/top inclusive,
    // right/bottom exclusive) with a one-pixel pen: stepped with integers from
    // the ends of the middle row (raster.cpp), always touching the box's four
    // sides. A box one pixel wide or high is a line, a one-pixel box nothing.
    void outline(const Pixel_Box& box, Colour colour);

    Colour pixel(std::int32_t x, std::int32_t y) const; // 0x00BBGGRR; 0 off the picture

    // The box (left/top inclusive, right/bottom exclusive, within the picture)
    // of every pixel written since the last call; empty when nothing was.
    // Front ends copy just that to the screen.
    Pixel_Box take_changed();

    // From now on the raster also keeps which tiles of 2^tile_shift pixels a
    // side it wrote (saver/change_map.h), for a front end whose copy to the
    // screen costs by the pixel: take_changed_tiles() gives them as a few
    // rectangles and starts afresh (empty without track_tiles). The storage
    // is made here, once.
    void track_tiles(int column_shift, int row_shift);
    std::span<const Pixel_Box> take_changed_tiles(std::int32_t gap = 1) { return tiles_.take(gap); }
    // The same, in bands, as a region's data lists them (Change_Map::take_bands).
    std::span<const Pixel_Box> take_changed_bands(std::int32_t gap = 1) {
        return tiles_.take_bands(gap);
    }

    // R, G, B rows top to bottom, made on request (for PNG output; never per
    // frame in a saver).
    std::vector<std::uint8_t> rgb() const;

  private:
    std::byte* row(std::int32_t y) const {
        return static_cast<std::byte*>(view_.pixels) + y * view_.stride;
    }
    void span(std::int32_t y, std::int64_t from, std::int64_t to,
              std::uint32_t value); // inclusive, clipped
    void mark(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

    std::unique_ptr<std::byte[]> owned_;
    Pixel_View view_;
    std::int32_t origin_x_ = 0, origin_y_ = 0;
    Pixel_Box changed_{};
    Change_Map tiles_; // empty unless track_tiles was called
};

// One field drawn over several pictures, each showing its part (the outputs
// one field spans): every circle goes to each, at that raster's origin.
class Split_Surface final : public Surface {
  public:
    void add(Raster& part) { parts_.push_back(&part); }
    void circle(float x, float y, float r, Colour colour) override {
        for (Raster* part : parts_)
            part->circle(x, y, r, colour);
    }

  private:
    std::vector<Raster*> parts_;
};

} // namespace spirelle
