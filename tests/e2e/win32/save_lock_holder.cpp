// save_lock_holder: a save of its own that takes long. It takes the hold on
// the updates of a settings file (the one the dialog's save takes), reads the
// file, says "held" on stdout, waits, then writes one key of its own into
// what it read and replaces the file, and lets go. A save of the dialog made
// meanwhile without waiting for the hold would be lost. Given RELEASE_PATH, it
// waits until that file appears (MILLISECONDS being then only the bound), so a
// test lets go when it has seen what it waits for, however slow the machine.
//
// Usage: save_lock_holder.exe INI_PATH MILLISECONDS [RELEASE_PATH]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>

#include "platform/win32/win_text.h"
#include "seams/files.h"
#include "settings/ini.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) return 2;
    const std::string path = spirelle::win32::narrow(argv[1]);
    const auto lock = spirelle::files::lock_updates(path, std::chrono::seconds(10));
    if (!lock) {
        std::puts("busy");
        return 1;
    }
    auto text = spirelle::Ini_Text::of_file(spirelle::files::read_all(path));
    std::puts("held");
    std::fflush(stdout);
    const DWORD ms = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
    if (argc == 4) {
        const ULONGLONG until = GetTickCount64() + ms;
        while (GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES && GetTickCount64() < until)
            Sleep(50);
    } else {
        Sleep(ms);
    }
    const bool written =
        text && text->write("Section", "holder", "1") == spirelle::Ini_Text::Written::Done &&
        spirelle::files::write_atomic(path, *text->file_bytes());
    std::puts(written ? "written" : "not written");
    return written ? 0 : 1;
}
