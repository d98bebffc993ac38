#include "saver/raster.h"

#include <algorithm>
#include <cmath>

namespace spirelle {

Raster::Raster(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      rgb_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3, 0) {}

void Raster::fill(Colour colour) {
    const std::uint8_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    for (std::size_t i = 0; i < rgb_.size(); i += 3) {
        rgb_[i] = r;
        rgb_[i + 1] = g;
        rgb_[i + 2] = b;
    }
}

Colour Raster::pixel(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 3;
    return rgb_[i] | (rgb_[i + 1] << 8) | (rgb_[i + 2] << 16);
}

void Raster::span(std::int32_t y, std::int64_t from, std::int64_t to, Colour colour) {
    if (y < 0 || y >= height_) return;
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, width_ - 1);
    if (from > to) return;
    const std::uint8_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    std::uint8_t* p = rgb_.data() + (static_cast<std::size_t>(y) * width_ + from) * 3;
    for (std::int64_t x = from; x <= to; ++x, p += 3) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
}

void Raster::circle(float x, float y, float r, Colour colour) {
    outline(circle_box(x, y, r), colour);
}

namespace {

// The pixels of one row that lie inside the ellipse, as offsets 0..w-1 from
// the box's left edge; empty (first > last) outside the box.
struct Row_Span {
    std::int64_t first = 1, last = 0;
};

// Works in doubled coordinates so that even sizes (centre between pixels)
// need no fractions: the pixel at offset i has its centre at X = 2i - (w - 1)
// and the box's edges are at X = -w and X = +w (likewise Y with h). A pixel
// is inside when its centre is inside the ellipse inscribed in the box, so
// the outline touches all four sides of the box.
class Inscribed {
  public:
    Inscribed(std::int64_t w, std::int64_t h) : w_(w), h_(h) {}

    Row_Span row(std::int64_t j) const {
        if (j < 0 || j >= h_) return {};
        const double t = double(2 * j - (h_ - 1)) / double(h_);
        // Half the span's width in doubled units; a whisker of slack keeps
        // centres that lie on the curve itself inside despite sqrt rounding.
        const double half = double(w_) * std::sqrt(std::max(0.0, 1.0 - t * t)) + 1e-9 * double(w_);
        // Offsets i with |2i - (w - 1)| <= half; symmetric about the middle.
        const std::int64_t first =
            static_cast<std::int64_t>(std::ceil((double(w_ - 1) - half) / 2.0));
        return {std::max<std::int64_t>(first, 0), std::min<std::int64_t>(w_ - 1 - first, w_ - 1)};
    }

  private:
    std::int64_t w_, h_;
};

} // namespace

void Raster::outline(const Pixel_Box& box, Colour colour) {
    if (box.empty()) return;
    if (box.right <= 0 || box.bottom <= 0 || box.left >= width_ || box.top >= height_) return;
    const std::int64_t w = std::int64_t(box.right) - box.left;
    const std::int64_t h = std::int64_t(box.bottom) - box.top;
    const Inscribed shape(w, h);

    // Only the rows of the box that are on the picture.
    const std::int64_t j_from = std::max<std::int64_t>(0, -std::int64_t(box.top));
    const std::int64_t j_to = std::min<std::int64_t>(h - 1, std::int64_t(height_) - 1 - box.top);
    Row_Span above = shape.row(j_from - 1);
    Row_Span here = shape.row(j_from);
    for (std::int64_t j = j_from; j <= j_to; ++j) {
        const Row_Span below = shape.row(j + 1);
        const auto y = static_cast<std::int32_t>(box.top + j);
        if (here.first <= here.last) {
            // Interior pixels: their left and right neighbours are in this
            // row's span and the pixels above and below are in those rows'.
            const std::int64_t in_first = std::max({here.first + 1, above.first, below.first});
            const std::int64_t in_last = std::min({here.last - 1, above.last, below.last});
            const std::int64_t left = box.left;
            if (in_first > in_last) {
                span(y, left + here.first, left + here.last, colour);
            } else {
                span(y, left + here.first, left + in_first - 1, colour);
                span(y, left + in_last + 1, left + here.last, colour);
            }
        }
        above = here;
        here = below;
    }
}

} // namespace spirelle
