#include "platform/win32/settings_paths.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "platform/win32/win_text.h"

namespace spirelle::win32 {

namespace {

std::wstring program_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring{} : path.substr(0, slash);
}

} // namespace

Ini_Location settings_location() {
    Ini_Location where;
    where.beside_program = narrow(program_folder() + L"\\Spirelle.ini");
    wchar_t appdata[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appdata)))
        where.per_user = narrow(std::wstring(appdata) + L"\\Spirelle\\Spirelle.ini");
    return where;
}

} // namespace spirelle::win32
