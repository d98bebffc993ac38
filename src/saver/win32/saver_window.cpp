// Placeholder saver window: a plain window titled "Spirelle_Main" that ends on
// a key or a click. Replaced by the full saver window.
#include <windows.h>

#include "platform/win32/win_text.h"
#include "startup/win32/app.h"

namespace spirelle {

namespace {

LRESULT CALLBACK placeholder_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
        DestroyWindow(w);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

} // namespace

int run_saver(App& app, bool) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = placeholder_proc;
    wc.hInstance = app.instance;
    wc.lpszClassName = L"Spirelle_Saver";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, win32::widen(Saver_Window_Title).c_str(),
                             WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                             GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, app.instance, nullptr);
    if (!w) return 1;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}

} // namespace spirelle
