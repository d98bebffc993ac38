// A stand-in for the display control panel's preview window. It opens a frame with a
// preview area of the given size, starts `Spirelle.scr /p <area handle>`, waits for the
// pane to appear as the area's child, keeps it for a while, then destroys the area and
// measures how long the saver takes to end. Every step is reported on stdout, one
// "key value..." line each:
//
//   preview_host.exe <width> <height> <Spirelle.scr> [<milliseconds to keep the pane>]
//                    [--resize <ms> <width> <height>] [--hide <ms> <ms>] [--minimize <ms> <ms>]
//   preview_host.exe <width> <height> --host-only
//
// While it keeps the pane, --resize gives the preview area a new size that many
// milliseconds after the pane appeared ("resized <w> <h>"), --hide hides the frame at the
// first time and shows it again at the second ("hidden", "shown"), and --minimize
// minimises and restores it ("minimized", "restored").
//
// With --host-only it starts nothing: it prints "host <area handle>" and "desktop <the
// desktop window's handle>", then "child <handle>" once some program has put a pane into
// the area, and keeps its windows until it is killed (at most a minute), so that a test
// can start the saver on the area itself and then take the host away by force.
//
//   host <handle>
//   child <handle> parent_ok <0|1> child_style <0|1> size <w> <h>   (or: no_child)
//   ended <milliseconds after the area was destroyed> code <exit code>   (or: still_running)
//
// The pane's pixels cannot be read from here under Wine: a child painted by another
// process reaches neither the X screen nor the parent's surface, and PrintWindow's
// WM_PRINT carries a device context that is no use in another process. The pane writes
// its own capture instead (SPIRELLE_PREVIEW_CAPTURE, inherited through the environment).
// The saver is ended by its process handle if it outlives the wait.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

LRESULT CALLBACK frame_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(w, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        return 1;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

// Handles window events for up to `ms` milliseconds, or until `done` says so.
template <typename Done> bool pump_until(DWORD ms, HANDLE process, Done done) {
    const ULONGLONG end = GetTickCount64() + ms;
    for (;;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
        if (done()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return false;
        const DWORD left = static_cast<DWORD>(end - now);
        MsgWaitForMultipleObjects(process ? 1 : 0, process ? &process : nullptr, FALSE,
                                  left < 20 ? left : 20, QS_ALLINPUT);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        say("usage: preview_host <width> <height> <Spirelle.scr> [<milliseconds to keep the "
            "pane>]");
        return 2;
    }
    const int keep_ms = argc > 4 && argv[4][0] != L'-' ? _wtoi(argv[4]) : 1000;
    // The timed steps while the pane is kept.
    struct Step {
        ULONGLONG at_ms;
        int what; // 0 resize, 1 hide, 2 show, 3 minimise, 4 restore
        int width = 0, height = 0;
        bool done = false;
    };
    std::vector<Step> steps;
    for (int i = 4; i < argc; ++i) {
        const std::wstring option = argv[i];
        if (option == L"--resize" && i + 3 < argc) {
            steps.push_back({static_cast<ULONGLONG>(_wtoi(argv[i + 1])), 0, _wtoi(argv[i + 2]),
                             _wtoi(argv[i + 3])});
            i += 3;
        } else if ((option == L"--hide" || option == L"--minimize") && i + 2 < argc) {
            const int first = option == L"--hide" ? 1 : 3;
            steps.push_back({static_cast<ULONGLONG>(_wtoi(argv[i + 1])), first});
            steps.push_back({static_cast<ULONGLONG>(_wtoi(argv[i + 2])), first + 1});
            i += 2;
        }
    }
    const int width = _wtoi(argv[1]);
    const int height = _wtoi(argv[2]);
    HINSTANCE instance = GetModuleHandleW(nullptr);

    WNDCLASSW wc{};
    wc.lpfnWndProc = frame_proc;
    wc.hInstance = instance;
    wc.lpszClassName = L"SpirellePreviewHost";
    RegisterClassW(&wc);
    HWND frame =
        CreateWindowExW(0, wc.lpszClassName, L"Spirelle preview host", WS_POPUP | WS_VISIBLE, 20,
                        20, width + 40, height + 40, nullptr, nullptr, instance, nullptr);
    HWND area = CreateWindowExW(0, wc.lpszClassName, L"preview area", WS_CHILD | WS_VISIBLE, 20, 20,
                                width, height, frame, nullptr, instance, nullptr);
    if (!frame || !area) return 1;
    say("host %llu", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(area)));

    if (std::wstring(argv[3]) == L"--host-only") {
        say("desktop %llu",
            static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(GetDesktopWindow())));
        HWND child = nullptr;
        pump_until(60000, nullptr, [&] { return (child = GetWindow(area, GW_CHILD)) != nullptr; });
        if (child)
            say("child %llu", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(child)));
        pump_until(60000, nullptr, [] { return false; });
        return 0;
    }

    std::wstring command = L"\"" + std::wstring(argv[3]) + L"\" /p " +
                           std::to_wstring(reinterpret_cast<UINT_PTR>(area));
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(argv[3], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        say("start_failed %lu", GetLastError());
        return 1;
    }
    CloseHandle(pi.hThread);
    auto ended = [&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; };

    HWND child = nullptr;
    pump_until(10000, pi.hProcess, [&] {
        child = GetWindow(area, GW_CHILD);
        return child != nullptr || ended();
    });
    if (child) {
        RECT r{};
        GetClientRect(child, &r);
        const bool child_style = (GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD) != 0;
        say("child %llu parent_ok %d child_style %d size %ld %ld",
            static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(child)),
            GetParent(child) == area ? 1 : 0, child_style ? 1 : 0, r.right, r.bottom);
        // Let the pane paint (and, when asked through SPIRELLE_PREVIEW_CAPTURE,
        // write its captures) before the host takes its preview window away.
        const ULONGLONG shown = GetTickCount64();
        pump_until(static_cast<DWORD>(keep_ms), nullptr, [&] {
            for (Step& s : steps) {
                if (s.done || GetTickCount64() - shown < s.at_ms) continue;
                s.done = true;
                switch (s.what) {
                case 0:
                    SetWindowPos(frame, nullptr, 0, 0, s.width + 40, s.height + 40,
                                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                    SetWindowPos(area, nullptr, 0, 0, s.width, s.height,
                                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                    say("resized %d %d", s.width, s.height);
                    break;
                case 1:
                    ShowWindow(frame, SW_HIDE);
                    say("hidden");
                    break;
                case 2:
                    ShowWindow(frame, SW_SHOWNA);
                    say("shown");
                    break;
                case 3:
                    ShowWindow(frame, SW_MINIMIZE);
                    say("minimized %d", IsIconic(frame) ? 1 : 0);
                    break;
                case 4:
                    ShowWindow(frame, SW_RESTORE);
                    say("restored");
                    break;
                }
            }
            return false;
        });
        DestroyWindow(area);
    } else {
        say("no_child");
    }

    const ULONGLONG t0 = GetTickCount64();
    if (pump_until(5000, pi.hProcess, ended)) {
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        say("ended %llu code %lu", GetTickCount64() - t0, code);
    } else {
        say("still_running");
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hProcess);
    DestroyWindow(frame);
    return 0;
}
