// Placeholder preview pane: a black child of the host window that ends with it.
// Replaced by the full pane.
#include <windows.h>

#include "startup/win32/app.h"

namespace spirelle {

namespace {

LRESULT CALLBACK placeholder_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

} // namespace

int run_preview(App& app, HWND host) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = placeholder_proc;
    wc.hInstance = app.instance;
    wc.lpszClassName = L"Spirelle_Preview";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassW(&wc);
    RECT r{};
    GetClientRect(host, &r);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"Preview Window", WS_CHILD | WS_VISIBLE, 0, 0, r.right,
                             r.bottom, host, nullptr, app.instance, nullptr);
    if (!w) return 1;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    return 0;
}

} // namespace spirelle
