// Looks at, or acts on, a top-level window as another process would, and prints one
// line, UTF-8:
//
//   window_probe.exe --foreground              foreground <title of the foreground window>
//   window_probe.exe --state <title>           state <iconic 0|1> <client w> <client h>
//   window_probe.exe --minimize <title>        minimized <0|1, whether it is now iconic>
//   window_probe.exe --front <title>           front <0|1, what SetForegroundWindow said>
//   window_probe.exe --dpi <dpi> <title>       posted <0|1> (WM_DPICHANGED with that dpi on
//                                              both axes and no suggested rectangle)
//
// A title names the first top-level window with that whole title; "none" when there is no
// such window.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/win32/win_text.h"

namespace {

std::wstring title_of(HWND w) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Everything from argument `first` on, joined by blanks.
std::wstring joined(int argc, wchar_t** argv, int first) {
    std::wstring title;
    for (int i = first; i < argc; ++i) {
        if (i > first) title += L' ';
        title += argv[i];
    }
    return title;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    using spirelle::win32::narrow;
    if (argc < 2) return 2;
    const std::wstring verb = argv[1];
    if (verb == L"--foreground") {
        const HWND w = GetForegroundWindow();
        say("foreground " + (w ? narrow(title_of(w)) : std::string("none")));
        return 0;
    }
    const int title_from = verb == L"--dpi" ? 3 : 2;
    if (argc <= title_from) return 2;
    const HWND w = FindWindowW(nullptr, joined(argc, argv, title_from).c_str());
    if (!w) {
        say("none");
        return 1;
    }
    if (verb == L"--state") {
        RECT r{};
        GetClientRect(w, &r);
        say("state " + std::to_string(IsIconic(w) ? 1 : 0) + " " + std::to_string(r.right) + " " +
            std::to_string(r.bottom));
    } else if (verb == L"--minimize") {
        ShowWindow(w, SW_MINIMIZE);
        Sleep(300);
        say("minimized " + std::to_string(IsIconic(w) ? 1 : 0));
    } else if (verb == L"--front") {
        say("front " + std::to_string(SetForegroundWindow(w) ? 1 : 0));
    } else if (verb == L"--dpi") {
        const auto dpi = static_cast<WORD>(std::wcstoul(argv[2], nullptr, 10));
        say("posted " +
            std::to_string(PostMessageW(w, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), 0) ? 1 : 0));
    } else {
        return 2;
    }
    return 0;
}
