// Prints the GDI and USER object counts of every running process whose program
// is the one named (default Spirelle.scr), one line each: "pid P gdi G user U".
// A first line "self gdi G" gives the count of this program after it made a few
// brushes: 0 there means the system does not report the counts at all.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <type_traits>

namespace {

struct Handle_Closer {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<HANDLE>, Handle_Closer>;

struct Brush_Deleter {
    void operator()(HBRUSH b) const { DeleteObject(b); }
};
using Brush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, Brush_Deleter>;

} // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* program = argc > 1 ? argv[1] : L"Spirelle.scr";

    const Brush brushes[] = {Brush(CreateSolidBrush(RGB(1, 2, 3))),
                             Brush(CreateSolidBrush(RGB(4, 5, 6))),
                             Brush(CreateSolidBrush(RGB(7, 8, 9)))};
    std::printf("self gdi %lu\n", GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));

    const Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) {
        std::printf("no process list (error %lu)\n", GetLastError());
        return 1;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, program) != 0) continue;
        const Handle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, entry.th32ProcessID));
        if (!process) {
            std::printf("pid %lu cannot be opened (error %lu)\n", entry.th32ProcessID,
                        GetLastError());
            continue;
        }
        std::printf("pid %lu gdi %lu user %lu\n", entry.th32ProcessID,
                    GetGuiResources(process.get(), GR_GDIOBJECTS),
                    GetGuiResources(process.get(), GR_USEROBJECTS));
    }
    std::fflush(stdout);
    return 0;
}
