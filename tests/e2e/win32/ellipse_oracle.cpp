// ellipse_oracle: draws a table of boxes both with GDI's Ellipse (a one-pixel
// solid DC pen, the null brush, copy mode, into a 32-bit DIB section of the
// picture's size, as the saver's bitmap way does) and with Spirelle's
// rasteriser, and prints where the two pictures differ.
//
// Usage: ellipse_oracle.exe CASES [--dump]
// CASES holds one case a line: NAME WIDTH HEIGHT LEFT TOP RIGHT BOTTOM (the
// picture's size, then the box). Output, one line a case:
//   NAME same
//   NAME differ gdi ROWS ours ROWS    (and with --dump, "NAME same gdi ROWS ours ROWS")
// where ROWS lists the pixels set, row by row: "y:x0-x1,x2-x3/y:..." ("-" when
// none), so that a test can say exactly which pixels differ.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "saver/win32/gdi_surface.h"
#include "platform/win32/handles.h"
#include "saver/raster.h"

namespace {

using spirelle::Colour;
using spirelle::Pixel_Box;

constexpr Colour Ink = 0x00123456; // red, green and blue apart, so a swap shows

// One DIB section and memory DC per picture size, made once.
struct Canvas {
    spirelle::win32::Field_Dib dib;
    HGDIOBJ old_bitmap = nullptr, old_pen = nullptr, old_brush = nullptr;
};

Canvas* canvas_for(std::map<std::pair<int, int>, Canvas>& canvases, int w, int h) {
    const auto key = std::make_pair(w, h);
    if (auto it = canvases.find(key); it != canvases.end()) return &it->second;
    auto dib = spirelle::win32::make_field_dib(nullptr, {0, 0, w, h});
    if (!dib) return nullptr;
    Canvas& c = canvases[key];
    c.dib = std::move(*dib);
    const HDC dc = c.dib.dc.get();
    c.old_bitmap = SelectObject(dc, c.dib.bitmap.get());
    c.old_pen = SelectObject(dc, GetStockObject(DC_PEN));
    c.old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetROP2(dc, R2_COPYPEN);
    SetDCPenColor(dc, static_cast<COLORREF>(Ink));
    return &c;
}

// The pixels of one picture that hold the ink, as row runs.
template <typename Is_Ink> std::string runs(int w, int h, Is_Ink is_ink) {
    std::string out;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            if (!is_ink(x, y)) continue;
            int end = x;
            while (end + 1 < w && is_ink(end + 1, y))
                ++end;
            if (!row.empty()) row += ',';
            row += std::to_string(x) + (end > x ? "-" + std::to_string(end) : "");
            x = end;
        }
        if (row.empty()) continue;
        if (!out.empty()) out += '/';
        out += std::to_string(y) + ':' + row;
    }
    return out.empty() ? "-" : out;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && !(argc == 3 && std::wstring(argv[2]) == L"--dump")) {
        std::fputs("usage: ellipse_oracle CASES [--dump]\n", stderr);
        return 2;
    }
    const bool dump = argc == 3; // the pixels of every case, not only of those that differ
    std::ifstream cases(argv[1], std::ios::binary);
    std::map<std::pair<int, int>, Canvas> canvases;
    const std::uint32_t ink_pixel = spirelle::to_pixel(spirelle::Layout_Xrgb32, Ink);
    std::string line;
    int status = 0;
    while (std::getline(cases, line)) {
        std::istringstream in(line);
        std::string name;
        int w = 0, h = 0;
        Pixel_Box box;
        if (!(in >> name >> w >> h >> box.left >> box.top >> box.right >> box.bottom)) continue;
        Canvas* canvas = canvas_for(canvases, w, h);
        if (!canvas) {
            std::printf("%s error no bitmap of %dx%d\n", name.c_str(), w, h);
            status = 1;
            continue;
        }
        auto* gdi = static_cast<std::uint32_t*>(canvas->dib.bits);
        GdiFlush();
        std::fill(gdi, gdi + static_cast<std::size_t>(w) * h, 0u);
        Ellipse(canvas->dib.dc.get(), box.left, box.top, box.right, box.bottom);
        GdiFlush();

        spirelle::Raster ours(w, h);
        ours.outline(box, Ink);
        const auto* mine = static_cast<const std::uint32_t*>(ours.view().pixels);

        bool same = true;
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h && same; ++i)
            same = gdi[i] == mine[i];
        if (same && !dump) {
            std::printf("%s same\n", name.c_str());
            continue;
        }
        const std::string g = runs(w, h, [&](int x, int y) { return gdi[y * w + x] != 0; });
        const std::string o = runs(w, h, [&](int x, int y) { return mine[y * w + x] != 0; });
        // Ink of another value would be a colour fault, not a shape fault.
        bool other_value = false;
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
            other_value |= gdi[i] != 0 && gdi[i] != ink_pixel;
        std::printf("%s %s%s gdi %s ours %s\n", name.c_str(), same ? "same" : "differ",
                    other_value ? " colour" : "", g.c_str(), o.c_str());
    }
    for (auto& [size, c] : canvases) {
        const HDC dc = c.dib.dc.get();
        SelectObject(dc, c.old_brush);
        SelectObject(dc, c.old_pen);
        SelectObject(dc, c.old_bitmap);
    }
    std::fflush(stdout);
    return status;
}
