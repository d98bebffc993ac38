// display_mode WIDTH HEIGHT: sets the primary display to that resolution for
// the session (not stored), as a user changing the resolution does; Windows
// then tells every top-level window with WM_DISPLAYCHANGE. Prints the result
// of ChangeDisplaySettingsExW (0 when the mode was set) and ends.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: display_mode WIDTH HEIGHT\n");
        return 2;
    }
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10));
    mode.dmPelsHeight = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG result = ChangeDisplaySettingsExW(nullptr, &mode, nullptr, CDS_FULLSCREEN, nullptr);
    std::printf("%ld\n", result);
    std::fflush(stdout);
    return result == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
}
