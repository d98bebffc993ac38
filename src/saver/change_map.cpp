#include "saver/change_map.h"

#include <algorithm>
#include <cstring>

namespace spirelle {

namespace {
// Rectangles a take may hand out; past that the marked rows go out as one
// rectangle (still every tile, with more between them), so that a picture of
// any size needs no more storage than this.
constexpr std::size_t Max_Rectangles = 4096;
} // namespace

Change_Map::Change_Map(std::int32_t width, std::int32_t height, int column_shift, int row_shift)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), column_shift_(column_shift),
      row_shift_(row_shift) {
    if (width_ == 0 || height_ == 0 || column_shift < 0 || column_shift > 16 || row_shift < 0 ||
        row_shift > 16) {
        width_ = height_ = 0;
        return;
    }
    const std::int32_t tile_width = std::int32_t(1) << column_shift;
    const std::int32_t tile_height = std::int32_t(1) << row_shift;
    columns_ = (width_ + tile_width - 1) / tile_width;
    rows_ = (height_ + tile_height - 1) / tile_height;
    tiles_.assign(static_cast<std::size_t>(columns_) * rows_, 0);
    // A row holds at most one run for every two columns.
    const std::size_t runs = static_cast<std::size_t>(columns_) / 2 + 1;
    open_.reserve(runs);
    next_open_.reserve(runs);
    out_.reserve(std::min(Max_Rectangles, runs * static_cast<std::size_t>(rows_)));
}

void Change_Map::mark_all() {
    if (empty()) return;
    std::fill(tiles_.begin(), tiles_.end(), std::uint8_t{1});
    first_row_ = 0;
    last_row_ = rows_ - 1;
}

std::span<const Pixel_Box> Change_Map::take(std::int32_t gap) {
    out_.clear();
    if (empty() || last_row_ < first_row_) return {};
    gap = std::max(gap, 0);
    open_.clear();
    bool whole = false; // too many rectangles: the marked rows as one
    // Rectangles in tile units while they are built; pixels at the end.
    for (std::int32_t row = first_row_; row <= last_row_ + 1 && !whole; ++row) {
        next_open_.clear();
        std::size_t o = 0; // open_ is in column order, and so are the runs
        const std::uint8_t* const r =
            row <= last_row_ ? tiles_.data() + static_cast<std::size_t>(row) * columns_ : nullptr;
        std::int32_t c = 0;
        while (r && c < columns_) {
            if (!r[c]) {
                ++c;
                continue;
            }
            // A run from c, taking in gaps of up to `gap` empty tiles.
            std::int32_t end = c + 1, last = c;
            while (end < columns_ && end - last <= gap + 1) {
                if (r[end]) last = end;
                ++end;
            }
            const std::int32_t from = c, to = last + 1;
            c = to;
            // Rectangles of the row above that end left of this run are finished.
            while (o < open_.size() && open_[o].left < from) {
                out_.push_back(open_[o++]);
            }
            if (o < open_.size() && open_[o].left == from && open_[o].right == to) {
                Pixel_Box grown = open_[o++];
                grown.bottom = row + 1;
                next_open_.push_back(grown);
            } else {
                next_open_.push_back({from, row, to, row + 1});
            }
        }
        while (o < open_.size())
            out_.push_back(open_[o++]);
        open_.swap(next_open_);
        whole = out_.size() + open_.size() >= out_.capacity();
    }
    if (whole) {
        out_.clear();
        out_.push_back({0, first_row_, columns_, last_row_ + 1});
    }
    for (Pixel_Box& b : out_) {
        b.left <<= column_shift_;
        b.top <<= row_shift_;
        b.right = std::min(b.right << column_shift_, width_);
        b.bottom = std::min(b.bottom << row_shift_, height_);
    }
    std::memset(tiles_.data() + static_cast<std::size_t>(first_row_) * columns_, 0,
                static_cast<std::size_t>(last_row_ - first_row_ + 1) * columns_);
    first_row_ = No_Row;
    last_row_ = -1;
    return out_;
}

} // namespace spirelle
