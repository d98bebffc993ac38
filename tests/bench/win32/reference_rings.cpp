// The benchmark's yardstick under Wine: the plainest program that shows the
// saver's frames. The same ring field (the same 300 circles a frame), each
// circle drawn by a midpoint circle loop straight into a 32-bit DIB section,
// then one BitBlt of the box the frame changed onto a full-screen window,
// unpaced. After WARM_UP seconds it counts frames for MEASURE seconds, prints
// "frames N seconds S" and ends.
//
//   reference_rings.exe WARM_UP MEASURE
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/random.h"
#include "saver/ring_field.h"
#include "settings/settings.h"

namespace {

using namespace spirelle;

class Midpoint_Surface : public Surface {
  public:
    Midpoint_Surface(std::uint32_t* pixels, int width, int height)
        : pixels_(pixels), width_(width), height_(height) {}

    void circle(float x, float y, float r, Colour colour) override {
        const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
        const int radius = static_cast<int>(std::lround(std::fabs(r)));
        const std::uint32_t v =
            ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
        int px = radius, py = 0, d = 1 - radius;
        while (px >= py) {
            plot(cx + px, cy + py, v);
            plot(cx - px, cy + py, v);
            plot(cx + px, cy - py, v);
            plot(cx - px, cy - py, v);
            plot(cx + py, cy + px, v);
            plot(cx - py, cy + px, v);
            plot(cx + py, cy - px, v);
            plot(cx - py, cy - px, v);
            ++py;
            if (d < 0) {
                d += 2 * py + 1;
            } else {
                --px;
                d += 2 * (py - px) + 1;
            }
        }
    }

    RECT take_changed() {
        const RECT r{std::max(left_, 0), std::max(top_, 0), std::min(right_, width_),
                     std::min(bottom_, height_)};
        left_ = top_ = 1 << 30;
        right_ = bottom_ = -(1 << 30);
        return r;
    }

  private:
    void plot(int x, int y, std::uint32_t v) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        pixels_[y * width_ + x] = v;
        left_ = std::min(left_, x);
        top_ = std::min(top_, y);
        right_ = std::max(right_, x + 1);
        bottom_ = std::max(bottom_, y + 1);
    }

    std::uint32_t* pixels_;
    int width_, height_;
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

LRESULT CALLBACK window_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: reference_rings WARM_UP MEASURE\n", stderr);
        return 2;
    }
    const double warm_up = _wtof(argv[1]), measure = _wtof(argv[2]);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);

    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"ReferenceRings";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"Reference rings", WS_POPUP, 0,
                                  0, width, height, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    HDC window_dc = GetDC(window);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory_dc = CreateCompatibleDC(window_dc);
    HGDIOBJ old = SelectObject(memory_dc, bitmap);
    Midpoint_Surface surface(static_cast<std::uint32_t*>(bits), width, height);

    const Settings settings = Load_Settings({"Z:\\nonexistent\\Spirelle.ini", {}}); // defaults
    Ring_Field field = set_up_ring_field(settings, static_cast<std::int16_t>(width),
                                         static_cast<std::int16_t>(height));
    Random random;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point measured_from{};
    long long frames = 0;
    bool measuring = false, running = true;
    while (running) {
        draw_frame(field, random, surface);
        const RECT r = surface.take_changed();
        if (r.right > r.left && r.bottom > r.top)
            BitBlt(window_dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory_dc, r.left,
                   r.top, SRCCOPY);
        twirl_step(field, settings.Twirl_Auto);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) running = false;
            DispatchMessageW(&m);
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (!measuring && elapsed >= warm_up) {
            measuring = true;
            measured_from = Clock::now();
            frames = 0;
        } else if (measuring) {
            ++frames;
            if (elapsed >= warm_up + measure) break;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - measured_from).count();
    std::printf("frames %lld seconds %.6f\n", frames, seconds);
    std::fflush(stdout);
    SelectObject(memory_dc, old);
    DeleteDC(memory_dc);
    DeleteObject(bitmap);
    ReleaseDC(window, window_dc);
    DestroyWindow(window);
    return 0;
}
