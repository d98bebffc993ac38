// A stand-in for another running instance: opens one top-level window whose title is
// the whole command line (UTF-16, so Japanese titles work), prints its handle in
// decimal on stdout and waits until it is killed or the window is closed. The window is a
// frameless 320x200 popup at 40,40 painted in the window colour (white), so a screenshot
// shows exactly where it is.
//
//   title_window.exe Spirelle_Main
//   title_window.exe --dead-handle    prints the handle of a window already destroyed
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Everything after the program name, as typed; quotes around the whole title are dropped.
std::wstring title_from_command_line(int argc, wchar_t** argv) {
    std::wstring title;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) title += L' ';
        title += argv[i];
    }
    return title;
}

HWND open_window(HINSTANCE instance, const std::wstring& title) {
    return CreateWindowExW(0, L"SpirelleTitleWindow", title.c_str(), WS_POPUP, 40, 40, 320, 200,
                           nullptr, nullptr, instance, nullptr);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"SpirelleTitleWindow";
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    if (!RegisterClassW(&window_class)) return 1;

    std::wstring title = title_from_command_line(argc, argv);
    if (title == L"--dead-handle") {
        HWND window = open_window(instance, L"dead");
        if (!window) return 1;
        DestroyWindow(window);
        std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
        std::fflush(stdout);
        return 0;
    }

    HWND window = open_window(instance, title);
    if (!window) return 1;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    std::fflush(stdout);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
