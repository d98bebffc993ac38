// The preview pane: a child of the host's preview window, as large as the
// host, with the still picture at its top-left corner, unscaled, and black
// elsewhere. The settings are not read. The process ends with the pane: when
// the host destroys its window (and the pane with it) or closes the pane, and
// within a second of the host's window going away in any other way.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi_surface.h"
#include "platform/win32/handles.h"
#include "platform/win32/win_text.h"
#include "platform/win32/window_class.h"
#include "preview/preview_setup.h"
#include "resource_ids.h"
#include "startup/win32/app.h"

namespace spirelle {

namespace {

constexpr wchar_t Class_Name[] = L"Spirelle_R";
constexpr DWORD Host_Watch_Ms = 250;

struct Pane {
    HWND host = nullptr;
    std::wstring capture_path; // empty: no capture
    win32::Bitmap picture;
    int picture_width = 0, picture_height = 0; // the picture's part that the image shows

    LRESULT handle(HWND w, UINT msg, WPARAM wp, LPARAM lp);
};

void paint(const Pane& pane, HWND w, HDC dc) {
    RECT r;
    GetClientRect(w, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (!pane.picture) return;
    win32::Memory_DC src(CreateCompatibleDC(dc));
    if (!src) return;
    win32::Select_Object keep(src.get(), pane.picture.get());
    BitBlt(dc, 0, 0, pane.picture_width, pane.picture_height, src.get(), 0, 0, SRCCOPY);
}

// For the end-to-end tests: SPIRELLE_PREVIEW_CAPTURE names a file that gets
// the pane's first paint, drawn by the same routine into a bitmap of the
// pane's client size, as a binary PPM. Under Wine a child window of another
// process's window reaches neither the screen nor a read-back of its own DC.
std::wstring capture_path() { return win32::environment_variable(L"SPIRELLE_PREVIEW_CAPTURE"); }

void write_capture(const Pane& pane, HWND w, const std::wstring& path) {
    RECT r;
    GetClientRect(w, &r);
    const int width = r.right, height = r.bottom;
    if (width <= 0 || height <= 0) return;
    win32::Window_DC window(w);
    win32::Memory_DC dc(CreateCompatibleDC(window.get()));
    void* bits = nullptr;
    win32::Bitmap bitmap = win32::field_bitmap(window.get(), width, height, &bits);
    if (!dc || !bitmap) return;
    {
        win32::Select_Object keep(dc.get(), bitmap.get());
        paint(pane, w, dc.get());
        GdiFlush();
    }
    std::unique_ptr<FILE, int (*)(FILE*)> f(_wfopen(path.c_str(), L"wb"), fclose);
    if (!f) return;
    std::fprintf(f.get(), "P6\n%d %d\n255\n", width, height);
    const auto* px = static_cast<const unsigned char*>(bits); // B, G, R, unused
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = px + (static_cast<std::size_t>(y) * width + x) * 4;
            row[x * 3] = p[2];
            row[x * 3 + 1] = p[1];
            row[x * 3 + 2] = p[0];
        }
        std::fwrite(row.data(), 1, row.size(), f.get());
    }
}

LRESULT Pane::handle(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        paint(*this, w, dc);
        EndPaint(w, &ps);
        if (!capture_path.empty()) {
            write_capture(*this, w, capture_path);
            capture_path.clear();
        }
        return 0;
    }
    case WM_PRINTCLIENT:
        paint(*this, w, reinterpret_cast<HDC>(wp));
        return 0;
    case WM_CLOSE:
        DestroyWindow(w);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

Host_Rect host_rect(HWND host) {
    RECT r{};
    GetWindowRect(host, &r); // left all zeros on failure
    return {r.left, r.top, r.right, r.bottom};
}

// Twips per pixel of the screen, from its real resolution.
void screen_twips(float& x, float& y) {
    HDC screen = GetDC(nullptr);
    x = twips_per_pixel(screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96);
    y = twips_per_pixel(screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96);
    if (screen) ReleaseDC(nullptr, screen);
}

} // namespace

int run_preview(App& app, HWND host) {
    // A handle that names no window, or the desktop's: no host would ever close
    // the pane, so there is none to build.
    if (!app.system.can_host_child(reinterpret_cast<Window_Handle>(host))) return 0;

    float tx = 15.0f, ty = 15.0f;
    screen_twips(tx, ty);
    const auto size = preview_size(host_rect(host), tx, ty);
    if (!size) return 0; // larger than 16-bit twips: no pane

    Pane pane;
    pane.host = host;
    pane.capture_path = capture_path();
    pane.picture = win32::Bitmap(static_cast<HBITMAP>(LoadImageW(
        app.instance, MAKEINTRESOURCEW(IDB_PREVIEW), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (pane.picture) {
        BITMAP info{};
        GetObjectW(pane.picture.get(), sizeof(info), &info);
        // The image is the pane's size: the picture is cut off where the pane ends.
        pane.picture_width = std::min<int>(info.bmWidth, size->width_px);
        pane.picture_height = std::min<int>(info.bmHeight, size->height_px);
    }

    WNDCLASSEXW wc{};
    wc.hInstance = app.instance;
    wc.lpszClassName = Class_Name;
    const auto pane_class = win32::owner_class<Pane>(wc);
    HWND w = CreateWindowExW(0, Class_Name, L"Preview Window", WS_CHILD | WS_VISIBLE, 0, 0,
                             size->width_px, size->height_px, host, nullptr, app.instance, &pane);
    if (!w) return 1;
    if (GetParent(w) != host) { // the host did not take the pane in
        DestroyWindow(w);
        return 0;
    }

    // The loop watches the host itself, not through a timer of the pane: when
    // the host's process dies, the system takes the host's windows, the pane
    // among them, without a message here, and the pane's timer goes with them.
    for (;;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) return 0;
            DispatchMessageW(&m);
        }
        if (!IsWindow(host) || !IsWindow(w)) {
            if (IsWindow(w)) DestroyWindow(w);
            return 0;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, Host_Watch_Ms, QS_ALLINPUT);
    }
}

} // namespace spirelle
