#include "saver/raster.h"

#include <algorithm>
#include <cmath>

namespace spirelle {

namespace {

// Rows must hold the width and keep every pixel aligned to its size; a
// negative stride (the top row last in memory) is fine.
bool usable(const Pixel_View& v) {
    const std::ptrdiff_t bpp = v.layout.bytes_per_pixel;
    const std::ptrdiff_t row_bytes = v.stride < 0 ? -v.stride : v.stride;
    return v.pixels && v.width > 0 && v.height > 0 && (bpp == 1 || bpp == 2 || bpp == 4) &&
           row_bytes >= v.width * bpp && v.stride % bpp == 0;
}

// The whole picture of an owned raster; the memory is set by the constructor.
Pixel_View owned_view(std::int32_t width, std::int32_t height, Pixel_Layout layout) {
    Pixel_View v;
    v.layout = layout;
    const int bpp = layout.bytes_per_pixel;
    if (bpp != 1 && bpp != 2 && bpp != 4) return v;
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
    changed_ = united(changed_, {left, top, right, bottom});
}

void Raster::track_tiles(int column_shift, int row_shift) {
    tiles_ = Change_Map(width(), height(), column_shift, row_shift);
    tiles_.mark_all(); // what was drawn before is not yet on the screen either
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
    const std::uint32_t value =
        layout().bytes_per_pixel == 4   ? *reinterpret_cast<const std::uint32_t*>(p)
        : layout().bytes_per_pixel == 2 ? *reinterpret_cast<const std::uint16_t*>(p)
                                        : std::to_integer<std::uint32_t>(*p);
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
    if (!tiles_.empty())
        tiles_.mark_span(y, static_cast<std::int32_t>(from), static_cast<std::int32_t>(to));
    if (layout().bytes_per_pixel == 4) {
        auto* p = reinterpret_cast<std::uint32_t*>(row(y)) + from;
        std::fill(p, p + (to - from + 1), value);
    } else if (layout().bytes_per_pixel == 2) {
        auto* p = reinterpret_cast<std::uint16_t*>(row(y)) + from;
        std::fill(p, p + (to - from + 1), static_cast<std::uint16_t>(value));
    } else {
        auto* p = reinterpret_cast<std::uint8_t*>(row(y)) + from;
        std::fill(p, p + (to - from + 1), static_cast<std::uint8_t>(value));
    }
}

// An origin of more than 2^27 shows nothing of a field in any case; held
// there, a shifted box's edges stay within 2^28.
void Raster::set_origin(std::int32_t x, std::int32_t y) {
    constexpr std::int32_t Limit = 1 << 27;
    origin_x_ = std::clamp(x, -Limit, Limit);
    origin_y_ = std::clamp(y, -Limit, Limit);
}

void Raster::circle(float x, float y, float r, Colour colour) {
    Pixel_Box box = circle_box(x, y, r);
    box.left -= origin_x_;
    box.right -= origin_x_;
    box.top -= origin_y_;
    box.bottom -= origin_y_;
    outline(box, colour);
}

namespace {

// The outline of a w x h box (both at least 1, at most Max_Stepped), a row pair
// at a time: emit(upper, lower, first, last) gives the offsets from the box's
// top of a row of the upper half and its mirror row in the lower half (the same
// row in the middle of an odd height), and the pixels [first, last] of the left
// arc in both, as offsets from the box's left; the right arc is their mirror
// image, [w - 1 - last, w - 1 - first]. The rows go outward from the middle;
// emit returns false when no further row is wanted.
//
// The curve is stepped from the ends of the middle row outward with integer
// error terms, one row or one column (or both) a step, as GDI draws Ellipse with
// a one-pixel pen: at each step the error of the next point decides, a row step
// when twice the error is at most the row increment and a column step when it
// is at least the column increment (both tested on the same error). When the
// columns meet in the middle before the rows reach the top and bottom (a narrow,
// tall box) the middle column(s) run on to the box's edges, so the outline
// touches all four sides of its box.
constexpr std::int64_t Max_Stepped = std::int64_t(1) << 19; // error terms stay within 2^62

template <typename Emit> void outline_rows(std::int64_t w, std::int64_t h, Emit emit) {
    const std::int64_t a = w - 1, b = h - 1, odd = b & 1;
    std::int64_t dx = 4 * (1 - a) * b * b;   // error change of the next column step
    std::int64_t dy = 4 * (odd + 1) * a * a; // of the next row step
    std::int64_t err = dx + dy + odd * a * a;
    const std::int64_t row_grow = 8 * a * a, column_grow = 8 * b * b;
    std::int64_t lower = (b + 1) / 2, upper = lower - odd; // rows, from the middle out
    std::int64_t x = 0, first = 0;                         // column of the left arc
    for (;;) {
        const std::int64_t e2 = 2 * err;
        const bool row_step = e2 <= dy, column_step = e2 >= dx;
        if (row_step) {
            if (!emit(upper, lower, first, x)) return;
            --upper;
            ++lower;
            dy += row_grow;
            err += dy;
        }
        if (column_step) {
            ++x;
            dx += column_grow;
            err += dx;
        }
        if (row_step) first = x;
        if (2 * x > a) { // the arcs have met
            if (!row_step && !emit(upper, lower, first, x - 1)) return;
            break;
        }
    }
    for (; upper >= 0; --upper, ++lower)
        if (!emit(upper, lower, x - 1, x - 1)) return;
}

// The tiles an outline wrote, marked a tile row (band) at a time: going out
// from the middle row, the left arc's columns only grow, so the pixels of its
// rows within one band are the columns from the first of its first row to the
// greatest last of them, and the right arc's are their mirror image.
class Band_Marker {
  public:
    Band_Marker(Change_Map& map, const Pixel_Box& box)
        : map_(map), shift_(map.row_shift()), left_(box.left), top_(box.top),
          w_(std::int64_t(box.right) - box.left) {}
    ~Band_Marker() {
        flush(upper_);
        flush(lower_);
    }
    Band_Marker(const Band_Marker&) = delete;
    Band_Marker& operator=(const Band_Marker&) = delete;

    // A row pair of outline_rows, its left span ending at `end`.
    void rows(std::int64_t upper, std::int64_t lower, std::int64_t first, std::int64_t end) {
        take(upper_, (top_ + upper) >> shift_, first, end);
        take(lower_, (top_ + lower) >> shift_, first, end);
    }

  private:
    struct Band {
        std::int64_t band = -1, first = 0, end = 0;
    };
    void take(Band& b, std::int64_t band, std::int64_t first, std::int64_t end) {
        if (band != b.band) {
            flush(b);
            b = {band, first, end};
        } else if (end > b.end) {
            b.end = end;
        }
    }
    void flush(const Band& b) {
        if (b.band < 0) return;
        const auto band = static_cast<std::int32_t>(b.band);
        map_.mark_band(band, static_cast<std::int32_t>(left_ + b.first),
                       static_cast<std::int32_t>(left_ + b.end));
        map_.mark_band(band, static_cast<std::int32_t>(left_ + w_ - 1 - b.end),
                       static_cast<std::int32_t>(left_ + w_ - 1 - b.first));
    }

    Change_Map& map_;
    int shift_;
    std::int64_t left_, top_, w_;
    Band upper_, lower_;
};

// A box wholly on the picture: no edge to test, spans stored straight into the
// rows (Pixel is the layout's 8-, 16- or 32-bit value); with a map, the tiles
// written are marked on it.
template <typename Pixel, bool Mapped>
void outline_inside_as(const Pixel_View& view, const Pixel_Box& box, Pixel value, Change_Map& map) {
    const std::int64_t w = std::int64_t(box.right) - box.left;
    const std::int64_t h = std::int64_t(box.bottom) - box.top;
    std::byte* const origin = static_cast<std::byte*>(view.pixels) + box.top * view.stride +
                              std::ptrdiff_t(box.left) * std::ptrdiff_t(sizeof(Pixel));
    const std::ptrdiff_t stride = view.stride;
    Band_Marker marker(map, box);
    outline_rows(
        w, h, [&](std::int64_t upper, std::int64_t lower, std::int64_t first, std::int64_t last) {
            Pixel* const up = reinterpret_cast<Pixel*>(origin + upper * stride);
            Pixel* const down = reinterpret_cast<Pixel*>(origin + lower * stride);
            if (w - 1 - last <= last + 1) { // the arcs meet: one span across
                std::fill(up + first, up + w - first, value);
                std::fill(down + first, down + w - first, value);
                if constexpr (Mapped) marker.rows(upper, lower, first, w - 1 - first);
                return true;
            }
            for (std::int64_t x = first; x <= last; ++x) {
                up[x] = value;
                up[w - 1 - x] = value;
                down[x] = value;
                down[w - 1 - x] = value;
            }
            if constexpr (Mapped) marker.rows(upper, lower, first, last);
            return true;
        });
}

template <typename Pixel>
void outline_inside(const Pixel_View& view, const Pixel_Box& box, Pixel value, Change_Map& map) {
    if (map.empty())
        outline_inside_as<Pixel, false>(view, box, value, map);
    else
        outline_inside_as<Pixel, true>(view, box, value, map);
}

// A box that the picture's edges cut: each span clipped to the picture.
// Returns the box of the pixels written (empty when none was).
template <typename Pixel>
Pixel_Box outline_clipped(const Pixel_View& view, const Pixel_Box& box, Pixel value,
                          Change_Map& map) {
    const std::int64_t w = std::int64_t(box.right) - box.left;
    const std::int64_t h = std::int64_t(box.bottom) - box.top;
    // The offsets inside the box that are on the picture.
    const std::int64_t x_lo = std::max<std::int64_t>(0, -std::int64_t(box.left));
    const std::int64_t x_hi =
        std::min<std::int64_t>(w - 1, view.width - 1 - std::int64_t(box.left));
    const std::int64_t y_lo = std::max<std::int64_t>(0, -std::int64_t(box.top));
    const std::int64_t y_hi =
        std::min<std::int64_t>(h - 1, view.height - 1 - std::int64_t(box.top));
    std::int64_t written_left = w, written_right = -1, written_top = h, written_bottom = -1;
    const auto put = [&](std::int64_t j, std::int64_t a, std::int64_t b) {
        a = std::max(a, x_lo);
        b = std::min(b, x_hi);
        if (a > b) return;
        // From the picture's own row and column: the box's corner may lie far off it.
        Pixel* const row = reinterpret_cast<Pixel*>(static_cast<std::byte*>(view.pixels) +
                                                    (box.top + j) * view.stride);
        std::fill(row + (box.left + a), row + (box.left + b + 1), value);
        if (!map.empty())
            map.mark_span(static_cast<std::int32_t>(box.top + j),
                          static_cast<std::int32_t>(box.left + a),
                          static_cast<std::int32_t>(box.left + b));
        written_left = std::min(written_left, a);
        written_right = std::max(written_right, b);
        written_top = std::min(written_top, j);
        written_bottom = std::max(written_bottom, j);
    };
    const auto row = [&](std::int64_t j, std::int64_t first, std::int64_t last) {
        if (j < y_lo || j > y_hi) return;
        if (w - 1 - last <= last + 1) {
            put(j, first, w - 1 - first);
        } else {
            put(j, first, last);
            put(j, w - 1 - last, w - 1 - first);
        }
    };
    outline_rows(
        w, h, [&](std::int64_t upper, std::int64_t lower, std::int64_t first, std::int64_t last) {
            row(upper, first, last);
            if (lower != upper) row(lower, first, last);
            return upper > y_lo || lower < y_hi; // rows further out are on the picture
        });
    if (written_right < 0) return {};
    return {static_cast<std::int32_t>(box.left + written_left),
            static_cast<std::int32_t>(box.top + written_top),
            static_cast<std::int32_t>(box.left + written_right + 1),
            static_cast<std::int32_t>(box.top + written_bottom + 1)};
}

// Boxes too large for the stepped error terms, which only the tool's largest
// settings can give: of the pixels whose centres lie inside the ellipse that
// touches the box's edges, those with a neighbour (left, right, up or down)
// outside it, worked out for the rows on the picture alone.
struct Row_Span {
    std::int64_t first = 1, last = 0;
};

Row_Span inside(std::int64_t w, std::int64_t h, std::int64_t j) {
    if (j < 0 || j >= h) return {};
    // Doubled coordinates: the pixel at offset i has its centre at 2i - (w - 1).
    const double t = double(2 * j - (h - 1)) / double(h);
    const double half = double(w) * std::sqrt(std::max(0.0, 1.0 - t * t)) + 1e-9 * double(w);
    const auto first = static_cast<std::int64_t>(std::ceil((double(w - 1) - half) / 2.0));
    return {std::max<std::int64_t>(first, 0), std::min<std::int64_t>(w - 1 - first, w - 1)};
}

} // namespace

void Raster::outline(const Pixel_Box& box, Colour colour) {
    if (box.empty()) return;
    if (box.right <= 0 || box.bottom <= 0 || box.left >= width() || box.top >= height()) return;
    const std::int64_t w = std::int64_t(box.right) - box.left;
    const std::int64_t h = std::int64_t(box.bottom) - box.top;
    // A one-pixel box draws nothing, as under GDI.
    if (w == 1 && h == 1) return;
    const std::uint32_t value = to_pixel(layout(), colour);
    const std::int64_t left = box.left, top = box.top;

    if (box.left >= 0 && box.top >= 0 && box.right <= width() && box.bottom <= height() &&
        w <= Max_Stepped && h <= Max_Stepped) {
        // The outline touches all four sides: its pixels span the box.
        mark(box.left, box.top, box.right, box.bottom);
        if (layout().bytes_per_pixel == 4)
            outline_inside<std::uint32_t>(view_, box, value, tiles_);
        else if (layout().bytes_per_pixel == 2)
            outline_inside<std::uint16_t>(view_, box, static_cast<std::uint16_t>(value), tiles_);
        else
            outline_inside<std::uint8_t>(view_, box, static_cast<std::uint8_t>(value), tiles_);
        return;
    }
    if (w <= Max_Stepped && h <= Max_Stepped) {
        const Pixel_Box written = layout().bytes_per_pixel == 4
                                      ? outline_clipped<std::uint32_t>(view_, box, value, tiles_)
                                  : layout().bytes_per_pixel == 2
                                      ? outline_clipped<std::uint16_t>(
                                            view_, box, static_cast<std::uint16_t>(value), tiles_)
                                      : outline_clipped<std::uint8_t>(
                                            view_, box, static_cast<std::uint8_t>(value), tiles_);
        if (!written.empty()) mark(written.left, written.top, written.right, written.bottom);
        return;
    }

    // Only the rows of the box that are on the picture.
    const std::int64_t j_from = std::max<std::int64_t>(0, -top);
    const std::int64_t j_to = std::min<std::int64_t>(h - 1, std::int64_t(height()) - 1 - top);
    Row_Span above = inside(w, h, j_from - 1);
    Row_Span here = inside(w, h, j_from);
    for (std::int64_t j = j_from; j <= j_to; ++j) {
        const Row_Span below = inside(w, h, j + 1);
        const auto y = static_cast<std::int32_t>(top + j);
        if (here.first <= here.last) {
            // Interior pixels: their left and right neighbours are in this
            // row's span and the pixels above and below are in those rows'.
            const std::int64_t in_first = std::max({here.first + 1, above.first, below.first});
            const std::int64_t in_last = std::min({here.last - 1, above.last, below.last});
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
