#include "saver/win32/raster_surface.h"

#include "platform/win32/handles.h"
#include "platform/win32/win_text.h"
#include "saver/raster.h"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace spirelle::win32 {

namespace {

// How present() copies: a hidden switch for measuring, SPIRELLE_COPY=changed
// (the default: the tiles through one clip region, or the box, whichever costs
// less), region, tiles (a BitBlt each), bitblt, setdibits or stretchdibits (the
// last three copy the box of everything the frame changed).
enum class Copy { Changed, Region, Tiles, Bit_Blt, Set_DI_Bits, Stretch_DI_Bits };

Copy copy_way() {
    const std::wstring v = environment_variable(L"SPIRELLE_COPY");
    if (v == L"region") return Copy::Region;
    if (v == L"tiles") return Copy::Tiles;
    if (v == L"bitblt") return Copy::Bit_Blt;
    if (v == L"setdibits") return Copy::Set_DI_Bits;
    if (v == L"stretchdibits") return Copy::Stretch_DI_Bits;
    return Copy::Changed;
}

// Tiles of 16 x 16 pixels: a row of a tile is one cache line of the picture,
// and at 3840 x 2160 a frame of the ring field writes about a seventh of them,
// in about 1400 rectangles over some 135 bands of tile rows. Larger tiles copy
// more pixels, smaller ones touch as many cache lines (scripts/bench).
constexpr int Tile_Shift = 4;

// What a copy costs under Wine, in pixels of one copy of a whole box: a band
// of the clip region about 1500 (its calls, and the joins), a pixel of a small
// rectangle about three (its rows are short, each a fresh cache line). At
// 3840 x 2160 the tiles cost less than half the box. Below 4 million pixels
// the box always wins, and keeping the tiles would only cost.
constexpr double Band_Cost = 1500, Tile_Pixel_Cost = 3;
constexpr double Tiles_From_Pixels = 4e6;

bool tiles_cost_less(std::span<const Pixel_Box> bands, const Pixel_Box& box) {
    double cost = 0;
    std::int32_t band_top = -1;
    for (const Pixel_Box& t : bands) {
        if (t.top != band_top) cost += Band_Cost;
        band_top = t.top;
        cost += Tile_Pixel_Cost * double(t.right - t.left) * double(t.bottom - t.top);
    }
    return cost < double(box.right - box.left) * double(box.bottom - box.top);
}

// The clip region of a frame's tiles, from their bands (Change_Map::take_bands),
// so that one BitBlt copies them all: under Wine a call costs as much as
// copying some 1500 pixels, and a frame at 4K has over a thousand rectangles.
// ExtCreateRegion joins its rectangles one at a time at a cost that grows with
// the region, so one call over them all costs more than the copy: each band is
// a region of its own, and the bands are joined as a binary counter adds, so
// that each join is of two regions of about one size.
class Band_Regions {
  public:
    explicit Band_Regions(std::int32_t width)
        : data_(sizeof(RGNDATAHEADER) + sizeof(RECT) * (std::size_t(width >> Tile_Shift) / 2 + 2)) {
    }

    // The region of the bands moved by (dx, dy); null when GDI could not make it.
    Region build(std::span<const Pixel_Box> bands, int dx, int dy) {
        std::size_t depth = 0;
        bool failed = false;
        for (std::size_t i = 0; i < bands.size() && !failed;) {
            std::size_t j = i + 1;
            while (j < bands.size() && bands[j].top == bands[i].top)
                ++j;
            Region band = make_band(bands.subspan(i, j - i), dx, dy);
            i = j;
            int level = 0;
            // Two regions of one level make one of the next, as a carry does.
            while (band && depth > 0 && levels_[depth - 1] == level) {
                --depth;
                if (CombineRgn(stack_[depth].get(), stack_[depth].get(), band.get(), RGN_OR) ==
                    ERROR) {
                    band.reset();
                    break;
                }
                band = std::move(stack_[depth]);
                ++level;
            }
            if (!band || depth == stack_.size()) {
                failed = true;
                break;
            }
            stack_[depth] = std::move(band);
            levels_[depth++] = level;
        }
        for (; depth > 1 && !failed; --depth)
            failed = CombineRgn(stack_[depth - 2].get(), stack_[depth - 2].get(),
                                stack_[depth - 1].get(), RGN_OR) == ERROR;
        Region whole = failed ? Region{} : std::move(stack_[0]);
        for (Region& r : stack_)
            r.reset();
        return whole;
    }

  private:
    Region make_band(std::span<const Pixel_Box> rects, int dx, int dy) {
        if (sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT) > data_.size()) return {};
        auto* data = reinterpret_cast<RGNDATA*>(data_.data());
        data->rdh.dwSize = sizeof(RGNDATAHEADER);
        data->rdh.iType = RDH_RECTANGLES;
        data->rdh.nCount = static_cast<DWORD>(rects.size());
        data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
        data->rdh.rcBound = {rects.front().left + dx, rects.front().top + dy,
                             rects.back().right + dx, rects.front().bottom + dy};
        auto* out = reinterpret_cast<RECT*>(data->Buffer);
        for (const Pixel_Box& r : rects)
            *out++ = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
        return Region(ExtCreateRegion(
            nullptr, static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT)),
            data));
    }

    std::vector<std::byte> data_; // one band's RGNDATA, made once
    std::array<Region, 32> stack_;
    std::array<int, 32> levels_{};
};

// The rasteriser draws straight into the DIB section's bits; present() copies
// onto the window the tiles the frame wrote, or the box of its circles when
// that costs less. At 3840 x 2160 the box is nearly the whole picture while
// the tiles the circles touch are a seventh of it.
class Raster_Target final : public Memory_DC_Target {
  public:
    Raster_Target(HDC window_dc, Field_Place place, Field_Dib dib, Colour background)
        : Memory_DC_Target(place, dib.dc.get()), copy_(copy_way()), regions_(place.width),
          window_dc_(window_dc), dc_(std::move(dib.dc)), bitmap_(std::move(dib.bitmap)),
          select_bitmap_(dc_.get(), bitmap_.get()),
          raster_(Pixel_View{dib.bits, place.width, place.height,
                             static_cast<std::ptrdiff_t>(place.width) * 4, Layout_Xrgb32}) {
        GdiFlush(); // GDI is done with the bits before they are written directly
        raster_.fill(background);
        if (copy_ == Copy::Changed && double(place.width) * place.height < Tiles_From_Pixels)
            copy_ = Copy::Bit_Blt;
        if (copy_ == Copy::Changed || copy_ == Copy::Region || copy_ == Copy::Tiles)
            raster_.track_tiles(Tile_Shift, Tile_Shift);
        info_.bmiHeader.biSize = sizeof(info_.bmiHeader);
        info_.bmiHeader.biWidth = place.width;
        info_.bmiHeader.biHeight = -place.height;
        info_.bmiHeader.biPlanes = 1;
        info_.bmiHeader.biBitCount = 32;
        info_.bmiHeader.biCompression = BI_RGB;
    }
    Surface& surface() override { return raster_; }
    void present() override {
        const Pixel_Box b = raster_.take_changed();
        if (b.empty()) return;
        const int w = b.right - b.left, h = b.bottom - b.top;
        const void* bits = raster_.view().pixels;
        Copy copy = copy_;
        const std::span<const Pixel_Box> tiles =
            copy == Copy::Tiles ? raster_.take_changed_tiles() : raster_.take_changed_bands();
        if (copy == Copy::Changed) copy = tiles_cost_less(tiles, b) ? Copy::Region : Copy::Bit_Blt;
        if (copy == Copy::Region) {
            const Region clip = regions_.build(tiles, place_.x, place_.y);
            if (clip) {
                SelectClipRgn(window_dc_, clip.get());
                BitBlt(window_dc_, place_.x + b.left, place_.y + b.top, w, h, dc_.get(), b.left,
                       b.top, SRCCOPY);
                SelectClipRgn(window_dc_, nullptr);
                return;
            }
            copy = Copy::Bit_Blt; // no region: the box, which holds every tile
        }
        switch (copy) {
        case Copy::Tiles:
            for (const Pixel_Box& t : tiles)
                BitBlt(window_dc_, place_.x + t.left, place_.y + t.top, t.right - t.left,
                       t.bottom - t.top, dc_.get(), t.left, t.top, SRCCOPY);
            break;
        case Copy::Changed:
        case Copy::Region:
        case Copy::Bit_Blt:
            BitBlt(window_dc_, place_.x + b.left, place_.y + b.top, w, h, dc_.get(), b.left, b.top,
                   SRCCOPY);
            break;
        case Copy::Set_DI_Bits:
            // A top-down DIB: start scan 0 is the top row, and the source y of the
            // box counts from the picture's bottom.
            SetDIBitsToDevice(window_dc_, place_.x + b.left, place_.y + b.top, w, h, b.left, b.top,
                              0, place_.height, bits, &info_, DIB_RGB_COLORS);
            break;
        case Copy::Stretch_DI_Bits:
            StretchDIBits(window_dc_, place_.x + b.left, place_.y + b.top, w, h, b.left,
                          place_.height - b.bottom, w, h, bits, &info_, DIB_RGB_COLORS, SRCCOPY);
            break;
        }
    }

  private:
    Copy copy_;
    Band_Regions regions_;
    BITMAPINFO info_{};
    HDC window_dc_;
    Memory_DC dc_;
    Bitmap bitmap_;
    // Must stay declared after dc_ and bitmap_: it is built from both and destroyed before them.
    Select_Object select_bitmap_;
    Raster raster_;
};

} // namespace

std::unique_ptr<Gdi_Target> make_raster_target(HDC window_dc, Field_Place place,
                                               Colour background) {
    auto dib = make_field_dib(window_dc, place);
    if (!dib) return nullptr;
    return std::make_unique<Raster_Target>(window_dc, place, std::move(*dib), background);
}

} // namespace spirelle::win32
