/*
 * Hands a UTF-8 address to ShellExecuteW as UTF-16; the result is dropped, so a failure goes
 * unreported.
 */
#include "platform/win32/shell_win32.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/win_text.h"

namespace spirelle::win32 {

void Win32_Shell::open(Window_Handle owner, std::string_view address) {
    ShellExecuteW(reinterpret_cast<HWND>(owner), L"open", widen(address).c_str(), L"", L"",
                  SW_SHOWNORMAL);
}

} // namespace spirelle::win32
