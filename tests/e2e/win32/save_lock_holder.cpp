// save_lock_holder: a save of its own that takes long. It takes the hold on
// the updates of a settings file (the one the dialog's save takes), reads the
// file, says "held" on stdout, waits, then writes one key of its own into
// what it read and replaces the file, and lets go. A save of the dialog made
// meanwhile without waiting for the hold would be lost.
//
// Usage: save_lock_holder.exe INI_PATH MILLISECONDS
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>

#include "platform/win32/win_text.h"
#include "seams/files.h"
#include "settings/ini.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const std::string path = spirelle::win32::narrow(argv[1]);
    const auto lock = spirelle::files::lock_updates(path, std::chrono::seconds(10));
    if (!lock) {
        std::puts("busy");
        return 1;
    }
    auto text = spirelle::Ini_Text::of_file(spirelle::files::read_all(path));
    std::puts("held");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
    const bool written =
        text && text->write("Section", "holder", "1") == spirelle::Ini_Text::Written::Done &&
        spirelle::files::write_atomic(path, *text->file_bytes());
    std::puts(written ? "written" : "not written");
    return written ? 0 : 1;
}
