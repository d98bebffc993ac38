// The benchmark's yardstick under Wine: the plainest program that shows the
// saver's frames. The same ring field (the same 300 circles a frame) on each
// of its fields, each circle drawn by a midpoint circle loop straight into a
// 32-bit DIB section, then one BitBlt of the box each field changed onto a
// window over all the fields. RATE frames a second (a plain Sleep to each
// frame's time), or unpaced for 0. After WARM_UP seconds it counts frames for
// MEASURE seconds, prints "frames N seconds S" and ends.
//
//   reference_rings.exe WARM_UP MEASURE [RATE [WxH+X+Y ...]]
//
// Without fields: one field over the primary monitor; without a rate: unpaced.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "base/random.h"
#include "bench/midpoint.h"
#include "saver/ring_field.h"
#include "settings/settings.h"

namespace {

using namespace spirelle;

// Draws into one field's part of a bitmap shared by all fields and keeps the box of the pixels set
// since the last take_changed. It borrows the pixels, so the bitmap must outlive it.
class Midpoint_Surface : public Surface {
  public:
    // The stride counts pixels, not bytes, and is the width of the whole bitmap, while width and
    // height are the field's own.
    Midpoint_Surface(std::uint32_t* pixels, int stride, int width, int height)
        : pixels_(pixels), stride_(stride), width_(width), height_(height) {}

    void circle(float x, float y, float r, Colour colour) override {
        bench::midpoint_circle(x, y, r, colour,
                               [this](int px, int py, std::uint32_t v) { plot(px, py, v); });
    }

    // Hands out the changed box and starts a new one, so a second call before more drawing returns
    // an empty box. The reset puts left far above right; the caller sees right <= left and skips
    // the copy.
    RECT take_changed() {
        const RECT r{std::max(left_, 0), std::max(top_, 0), std::min(right_, width_),
                     std::min(bottom_, height_)};
        left_ = top_ = 1 << 30;
        right_ = bottom_ = -(1 << 30);
        return r;
    }

  private:
    void plot(int x, int y, std::uint32_t v) {
        // Without this test a circle reaching over the field's edge would write into a
        // neighbouring field or outside the bitmap.
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        pixels_[y * stride_ + x] = v;
        left_ = std::min(left_, x);
        top_ = std::min(top_, y);
        // Right and bottom are exclusive, as in a RECT: a lone pixel at (5, 7) widens an empty box
        // to 5..6 by 7..8.
        right_ = std::max(right_, x + 1);
        bottom_ = std::max(bottom_, y + 1);
    }

    std::uint32_t* pixels_;
    int stride_, width_, height_;
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

LRESULT CALLBACK window_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // The quit message posted here is what ends the frame loop in wmain when the window is closed
    // from outside.
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

// Read from the command line in screen coordinates; the copy kept in a Field is relative to the
// window.
struct Place {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Field {
    Place place;
    Midpoint_Surface surface;
    Ring_Field rings;
};

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fputs("usage: reference_rings WARM_UP MEASURE [RATE [WxH+X+Y ...]]\n", stderr);
        return 2;
    }
    // Text that is not a number reads as 0 here, and for the rate 0 means unpaced.
    const double warm_up = _wtof(argv[1]), measure = _wtof(argv[2]);
    const int rate = argc > 3 ? _wtoi(argv[3]) : 0;
    std::vector<Place> places;
    for (int k = 4; k < argc; ++k) {
        Place p;
        // The plus signs are literal but %d takes a sign of its own, so a field left of the
        // primary monitor is written 1920x1080+-1920+0.
        if (swscanf(argv[k], L"%dx%d+%d+%d", &p.width, &p.height, &p.x, &p.y) != 4 ||
            p.width <= 0 || p.height <= 0) {
            std::fputs("a field is WxH+X+Y\n", stderr);
            return 2;
        }
        places.push_back(p);
    }
    if (places.empty())
        places.push_back({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    // The window and its picture: the box of every field.
    int left = places[0].x, top = places[0].y, right = left, bottom = top;
    // Fields of 800x600 at (0, 0) and at (800, 100) give a box of 1600 x 700.
    for (const Place& p : places) {
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x + p.width);
        bottom = std::max(bottom, p.y + p.height);
    }
    const int width = right - left, height = bottom - top;

    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"ReferenceRings";
    RegisterClassW(&wc);
    HWND window =
        CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"Reference rings", WS_POPUP, left, top,
                        width, height, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    HDC window_dc = GetDC(window);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, which the y * stride indexing relies on.
    // Rows of 32-bit pixels need no padding, so the stride equals the width.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory_dc = CreateCompatibleDC(window_dc);
    HGDIOBJ old = SelectObject(memory_dc, bitmap);

    const Settings settings = Load_Settings({"Z:\\nonexistent\\Spirelle.ini", {}}); // defaults
    std::vector<Field> fields;
    for (Place p : places) {
        p.x -= left;
        p.y -= top;
        // In a picture 1600 wide, a field at (800, 100) starts at pixel 100 * 1600 + 800 = 160800.
        std::uint32_t* origin = static_cast<std::uint32_t*>(bits) + p.y * width + p.x;
        fields.push_back({p, Midpoint_Surface(origin, width, p.width, p.height),
                          set_up_ring_field(settings, static_cast<std::int16_t>(p.width),
                                            static_cast<std::int16_t>(p.height))});
    }
    // One generator serves all fields, so the order in which they are drawn decides which numbers
    // each one gets.
    Random random;

    // Asks for a 1 ms timer so that the Sleep below wakes close to its time; the matching
    // timeEndPeriod follows the loop.
    if (rate > 0) timeBeginPeriod(1);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point measured_from{};
    long long frames = 0, frame = 0;
    bool measuring = false, running = true;
    while (running) {
        for (Field& f : fields)
            draw_frame(f.rings, random, f.surface);
        for (Field& f : fields) {
            const RECT r = f.surface.take_changed();
            // The picture and the window share one coordinate system, so source and destination
            // are the same place.
            if (r.right > r.left && r.bottom > r.top)
                BitBlt(window_dc, f.place.x + r.left, f.place.y + r.top, r.right - r.left,
                       r.bottom - r.top, memory_dc, f.place.x + r.left, f.place.y + r.top, SRCCOPY);
        }
        for (Field& f : fields)
            twirl_step(f.rings, settings.Twirl_Auto);
        MSG m;
        // Empties the queue every frame; a quit message still lets the current pass finish.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) running = false;
            DispatchMessageW(&m);
        }
        ++frame;
        if (rate > 0) {
            // The due time counts from the start, not from the previous frame, so oversleeping
            // does not add up. At 60 a second frame 90 is due at 1.5 s; at 1.4905 s the wait of
            // 9.5 ms is rounded up to 10. A late frame does not sleep at all.
            const double due = static_cast<double>(frame) / rate;
            const double now = std::chrono::duration<double>(Clock::now() - start).count();
            if (due > now) Sleep(static_cast<DWORD>(std::ceil((due - now) * 1000)));
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // The frame that crosses the end of the warm-up only starts the clock; counting begins
        // with the next one.
        if (!measuring && elapsed >= warm_up) {
            measuring = true;
            measured_from = Clock::now();
            frames = 0;
        } else if (measuring) {
            ++frames;
            if (elapsed >= warm_up + measure) break;
        }
    }
    if (rate > 0) timeEndPeriod(1);
    // The time really spent, not the MEASURE asked for, since the last frame usually ends a little
    // past it.
    const double seconds = std::chrono::duration<double>(Clock::now() - measured_from).count();
    std::printf("frames %lld seconds %.6f\n", frames, seconds);
    std::fflush(stdout);
    // The bitmap has to be out of the memory DC before it is deleted, so the old one goes back
    // first.
    SelectObject(memory_dc, old);
    DeleteDC(memory_dc);
    DeleteObject(bitmap);
    ReleaseDC(window, window_dc);
    DestroyWindow(window);
    return 0;
}
