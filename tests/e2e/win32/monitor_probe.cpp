// Prints the monitors the process sees, one line each: left top right bottom, then
// "primary" for the primary one; then the virtual screen as "virtual left top width
// height". Lets the multi-monitor tests check the screen layout Wine reports.
#include <windows.h>

#include <cstdio>

namespace {

BOOL CALLBACK print_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        std::printf("%ld %ld %ld %ld%s\n", r.left, r.top, r.right, r.bottom,
                    (info.dwFlags & MONITORINFOF_PRIMARY) ? " primary" : "");
    }
    return TRUE;
}

} // namespace

int wmain() {
    EnumDisplayMonitors(nullptr, nullptr, print_monitor, 0);
    std::printf("virtual %d %d %d %d\n", GetSystemMetrics(SM_XVIRTUALSCREEN),
                GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
                GetSystemMetrics(SM_CYVIRTUALSCREEN));
    std::fflush(stdout);
    return 0;
}
