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

template <typename Run> void Change_Map::runs(std::int32_t row, std::int32_t gap, Run run) const {
    const std::uint8_t* const r = tiles_.data() + static_cast<std::size_t>(row) * columns_;
    std::int32_t c = 0;
    while (c < columns_) {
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
        run(c, last + 1);
        c = last + 1;
    }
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
        const auto run = [&](std::int32_t from, std::int32_t to) {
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
        };
        if (row <= last_row_) runs(row, gap, run);
        while (o < open_.size())
            out_.push_back(open_[o++]);
        open_.swap(next_open_);
        whole = out_.size() + open_.size() >= out_.capacity();
    }
    return finish(whole);
}

std::span<const Pixel_Box> Change_Map::take_bands(std::int32_t gap) {
    out_.clear();
    if (empty() || last_row_ < first_row_) return {};
    gap = std::max(gap, 0);
    // A row holds at most this many runs: the room one more row needs.
    const std::size_t row_room = static_cast<std::size_t>(columns_) / 2 + 1;
    std::size_t band = 0; // where the last band's rectangles start in out_
    bool whole = false;
    for (std::int32_t row = first_row_; row <= last_row_; ++row) {
        if (out_.size() + row_room > out_.capacity()) {
            whole = true;
            break;
        }
        const std::size_t start = out_.size();
        runs(row, gap, [&](std::int32_t from, std::int32_t to) {
            out_.push_back({from, row, to, row + 1});
        });
        const std::size_t n = out_.size() - start;
        // The band above ends on this row and has the same runs: it goes on down.
        if (n > 0 && start - band == n && out_[band].bottom == row &&
            std::equal(out_.begin() + std::ptrdiff_t(band), out_.begin() + std::ptrdiff_t(start),
                       out_.begin() + std::ptrdiff_t(start),
                       [](const Pixel_Box& a, const Pixel_Box& b) {
                           return a.left == b.left && a.right == b.right;
                       })) {
            for (std::size_t i = band; i < start; ++i)
                out_[i].bottom = row + 1;
            out_.resize(start);
        } else {
            band = start;
        }
    }
    return finish(whole);
}

std::span<const Pixel_Box> Change_Map::finish(bool whole) {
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
