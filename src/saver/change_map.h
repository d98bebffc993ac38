#pragma once
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "seams/surface.h"

// Which parts of a picture a frame wrote, in tiles, handed out as a few
// rectangles. A frame of the ring field writes thin circle outlines all over
// the picture: the box of what changed is nearly the whole picture, but the
// tiles the outlines touch are a fraction of it. A front end copies just those
// rectangles to the screen.
//
// The storage is made once, at the picture's size; marking and taking the
// rectangles allocate nothing.
namespace spirelle {

class Change_Map {
  public:
    // Tiles of 2^column_shift x 2^row_shift pixels (each shift 0 to 16) over a
    // width x height picture; an empty map (of size 0, or of shifts out of
    // range) marks nothing and gives no rectangle.
    Change_Map() = default;
    Change_Map(std::int32_t width, std::int32_t height, int column_shift, int row_shift);

    bool empty() const { return columns_ == 0; }
    int row_shift() const { return row_shift_; }

    // Pixels [x0, x1] of row y (inclusive, within the picture) were written.
    void mark_span(std::int32_t y, std::int32_t x0, std::int32_t x1) {
        mark_tiles(y >> row_shift_, x0 >> column_shift_, x1 >> column_shift_);
    }
    // Pixels [x0, x1] of some rows of tile row `band` were written.
    void mark_band(std::int32_t band, std::int32_t x0, std::int32_t x1) {
        mark_tiles(band, x0 >> column_shift_, x1 >> column_shift_);
    }
    void mark_all();

    // The tiles marked since the last call, as rectangles within the picture
    // that together cover every one of them (and a little between them: a run
    // of tiles takes in gaps of up to `gap` tiles, and runs of the same columns
    // on consecutive tile rows are one rectangle). Valid until the next call.
    std::span<const Pixel_Box> take(std::int32_t gap = 1);
    // The same tiles, runs and gaps as take(), in the order a region's data
    // lists its rectangles (y-x banded): bands top to bottom, each of whole
    // tile rows, its rectangles of the same rows, left to right, apart. A band
    // goes on down over the rows whose runs are the same as its own.
    std::span<const Pixel_Box> take_bands(std::int32_t gap = 1);

  private:
    static constexpr std::int32_t No_Row = std::numeric_limits<std::int32_t>::max();

    // Each run of marked tiles of a row, as [from, to) in tiles.
    template <typename Run> void runs(std::int32_t row, std::int32_t gap, Run run) const;
    std::span<const Pixel_Box> finish(bool whole);

    void mark_tiles(std::int32_t row, std::int32_t from, std::int32_t to) {
        std::uint8_t* const r = tiles_.data() + static_cast<std::size_t>(row) * columns_;
        for (std::int32_t c = from; c <= to; ++c)
            r[c] = 1;
        if (row < first_row_) first_row_ = row;
        if (row > last_row_) last_row_ = row;
    }

    std::int32_t width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
    int column_shift_ = 0, row_shift_ = 0;
    std::int32_t first_row_ = No_Row, last_row_ = -1; // the tile rows marked
    std::vector<std::uint8_t> tiles_;                 // 1: marked, a row of columns_ per tile row
    std::vector<Pixel_Box> open_;                     // rectangles the row above may extend
    std::vector<Pixel_Box> next_open_;
    std::vector<Pixel_Box> out_;
};

} // namespace spirelle
