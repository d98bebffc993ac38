/*
 * Works out where the two settings files lie: one from the running program's own path, one from
 * the user's application data folder. Both are built in UTF-16 and narrowed to UTF-8 at the end.
 */
#include <windows.h>
#include <shlobj.h>

#include "platform/win32/settings_paths.h"
#include "platform/win32/win_text.h"

namespace spirelle::win32 {

namespace {

constexpr const wchar_t* Ini_Name = L"Spirelle.ini";

std::wstring program_folder() {
    // Long paths: grow the buffer until the whole name fits.
    std::wstring buf(MAX_PATH, L'\0');
    // A name that does not fit is cut and n equals the buffer size, so only n below the size
    // proves the path whole; otherwise the size doubles, 260 to 520.
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.resize(buf.size() * 2);
    }
    const std::size_t slash = buf.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring{} : buf.substr(0, slash);
}

std::wstring app_data_folder() {
    wchar_t buf[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf)) &&
        buf[0] != L'\0')
        return buf;
    // Reached when the shell call fails or yields an empty path.
    return environment_variable(L"APPDATA");
}

} // namespace

Ini_Location settings_location() {
    Ini_Location where;
    const std::wstring program = program_folder();
    where.beside_program = narrow(program + L"\\" + Ini_Name);
    const std::wstring app_data = app_data_folder();
    if (!app_data.empty()) where.per_user = narrow(app_data + L"\\Spirelle\\" + Ini_Name);
    return where;
}

} // namespace spirelle::win32
