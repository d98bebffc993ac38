#pragma once
#include <cstdint>
#include <vector>

#include "seams/surface.h"

// A software surface: an RGB picture in memory on which circles are drawn
// pixel for pixel as GDI draws them (circle_box in seams/surface.h), clipped
// to the picture. Used by spirelle-tool render and for the preview picture.
namespace spirelle {

class Raster : public Surface {
  public:
    Raster(std::int32_t width, std::int32_t height); // negative sizes are taken as 0

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

    void fill(Colour colour);
    void circle(float x, float y, float r, Colour colour) override;
    // The outline inscribed in a pixel box (left/top inclusive, right/bottom
    // exclusive): of the pixels whose centres lie inside the ellipse that
    // touches the box's edges, those with a neighbour (left, right, up or
    // down) outside it. A one-pixel-wide box is a line, a one-pixel box a dot.
    void outline(const Pixel_Box& box, Colour colour);

    Colour pixel(std::int32_t x, std::int32_t y) const; // 0x00BBGGRR
    // Rows top to bottom, three bytes a pixel in the order R, G, B.
    const std::vector<std::uint8_t>& rgb() const { return rgb_; }

  private:
    void span(std::int32_t y, std::int64_t from, std::int64_t to,
              Colour colour); // inclusive, clipped

    std::int32_t width_;
    std::int32_t height_;
    std::vector<std::uint8_t> rgb_;
};

} // namespace spirelle
