#include "saver/raster.h"

#include <algorithm>
#include <cmath>

namespace spirelle {

namespace {

bool usable(const Pixel_View& v) {
    return v.pixels && v.width > 0 && v.height > 0 &&
           (v.layout.bytes_per_pixel == 2 || v.layout.bytes_per_pixel == 4);
}

// The whole picture of an owned raster; the memory is set by the constructor.
Pixel_View owned_view(std::int32_t width, std::int32_t height, Pixel_Layout layout) {
    Pixel_View v;
    v.layout = layout;
    if (layout.bytes_per_pixel != 2 && layout.bytes_per_pixel != 4) return v;
    v.width = std::max(width, 0);
    v.height = std::max(height, 0);
    v.stride = static_cast<std::ptrdiff_t>(v.width) * layout.bytes_per_pixel;
    return v;
}

} // namespace

Raster::Raster(std::int32_t width, std::int32_t height, Pixel_Layout layout)
    : view_(owned_view(width, height, layout)) {
    const std::size_t bytes = static_cast<std::size_t>(view_.stride) * view_.height;
    if (bytes == 0) {
        view_.width = view_.height = 0;
        return;
    }
    owned_.reset(new std::byte[bytes]()); // new's alignment suits 16- and 32-bit stores
    view_.pixels = owned_.get();
}

Raster::Raster(Pixel_View view) : view_(view) {
    if (!usable(view_)) view_ = Pixel_View{nullptr, 0, 0, 0, view.layout};
}

void Raster::mark(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    if (changed_.empty()) {
        changed_ = {left, top, right, bottom};
        return;
    }
    changed_.left = std::min(changed_.left, left);
    changed_.top = std::min(changed_.top, top);
    changed_.right = std::max(changed_.right, right);
    changed_.bottom = std::max(changed_.bottom, bottom);
}

Pixel_Box Raster::take_changed() {
    const Pixel_Box b = changed_;
    changed_ = {};
    return b;
}

void Raster::fill(Colour colour) {
    const std::uint32_t value = to_pixel(layout(), colour);
    for (std::int32_t y = 0; y < height(); ++y)
        span(y, 0, width() - 1, value);
}

Colour Raster::pixel(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    const std::byte* p = row(y) + static_cast<std::ptrdiff_t>(x) * layout().bytes_per_pixel;
    const std::uint32_t value = layout().bytes_per_pixel == 4
                                    ? *reinterpret_cast<const std::uint32_t*>(p)
                                    : *reinterpret_cast<const std::uint16_t*>(p);
    return from_pixel(layout(), value);
}

std::vector<std::uint8_t> Raster::rgb() const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width()) * height() * 3);
    std::size_t i = 0;
    for (std::int32_t y = 0; y < height(); ++y) {
        for (std::int32_t x = 0; x < width(); ++x, i += 3) {
            const Colour c = pixel(x, y);
            out[i] = c & 0xFF;
            out[i + 1] = (c >> 8) & 0xFF;
            out[i + 2] = (c >> 16) & 0xFF;
        }
    }
    return out;
}

void Raster::span(std::int32_t y, std::int64_t from, std::int64_t to, std::uint32_t value) {
    if (y < 0 || y >= height()) return;
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, width() - 1);
    if (from > to) return;
    mark(static_cast<std::int32_t>(from), y, static_cast<std::int32_t>(to + 1), y + 1);
    if (layout().bytes_per_pixel == 4) {
        auto* p = reinterpret_cast<std::uint32_t*>(row(y)) + from;
        std::fill(p, p + (to - from + 1), value);
    } else {
        auto* p = reinterpret_cast<std::uint16_t*>(row(y)) + from;
        std::fill(p, p + (to - from + 1), static_cast<std::uint16_t>(value));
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
    if (box.right <= 0 || box.bottom <= 0 || box.left >= width() || box.top >= height()) return;
    const std::int64_t w = std::int64_t(box.right) - box.left;
    const std::int64_t h = std::int64_t(box.bottom) - box.top;
    const Inscribed shape(w, h);
    const std::uint32_t value = to_pixel(layout(), colour);

    // Only the rows of the box that are on the picture.
    const std::int64_t j_from = std::max<std::int64_t>(0, -std::int64_t(box.top));
    const std::int64_t j_to = std::min<std::int64_t>(h - 1, std::int64_t(height()) - 1 - box.top);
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
                span(y, left + here.first, left + here.last, value);
            } else {
                span(y, left + here.first, left + in_first - 1, value);
                span(y, left + in_last + 1, left + here.last, value);
            }
        }
        above = here;
        here = below;
    }
}

} // namespace spirelle
