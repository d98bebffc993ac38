#include "platform/win32/dialogs_win32.h"

#include <commdlg.h>

#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/win_text.h"

namespace spirelle::win32 {

namespace {
// Room for any path the file API can give; whether the settings file can
// hold it is decided by the dialog.
constexpr DWORD File_Buffer = 32768;

// comdlg32 is loaded the first time a chooser opens, not with the program:
// under Wine loading it costs the saver's start about a tenth of a second,
// and only the settings dialog needs it. Null when it cannot be had.
template <typename Function> Function* common_dialog(const char* name) {
    static const Module library(LoadLibraryW(L"comdlg32.dll"));
    if (!library) return nullptr;
    return reinterpret_cast<Function*>(
        reinterpret_cast<void (*)()>(GetProcAddress(library.get(), name)));
}
} // namespace

std::optional<std::int32_t> Win32_Dialogs::choose_color(Window_Handle owner) {
    // The system colours 0 to 15 as custom colours, built afresh every time.
    COLORREF custom[16];
    for (int k = 0; k < 16; ++k)
        custom[k] = GetSysColor(k);

    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = reinterpret_cast<HWND>(owner);
    cc.hInstance = reinterpret_cast<HWND>(instance_);
    cc.rgbResult = 0;
    cc.lpCustColors = custom;
    cc.Flags = CC_PREVENTFULLOPEN;
    const auto choose = common_dialog<decltype(ChooseColorW)>("ChooseColorW");
    if (!choose || !choose(&cc)) return std::nullopt;
    return static_cast<std::int32_t>(cc.rgbResult);
}

std::optional<std::string> Win32_Dialogs::choose_file(Window_Handle owner) {
    // One filter: its name, then its patterns, and an empty pair to end the list.
    std::wstring filter = texts_.filter_name + L" (MP3 WAV)";
    filter += L'\0';
    filter += L"*.MP3;*.WAV";
    filter.append(2, L'\0');
    std::vector<wchar_t> file(File_Buffer, L'\0');
    std::vector<wchar_t> title(File_Buffer, L'\0');

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = reinterpret_cast<HWND>(owner);
    ofn.hInstance = instance_;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = File_Buffer;
    ofn.lpstrFileTitle = title.data();
    ofn.nMaxFileTitle = File_Buffer;
    ofn.lpstrTitle = texts_.title.c_str();
    ofn.Flags = OFN_EXPLORER;
    const auto open = common_dialog<decltype(GetOpenFileNameW)>("GetOpenFileNameW");
    if (!open || !open(&ofn)) return std::nullopt;
    return narrow(file.data());
}

std::optional<std::string> Win32_Dialogs::short_path(const std::string& path) {
    const std::wstring wide = widen(path);
    const DWORD n = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (n == 0) return std::nullopt;
    std::wstring out(n, L'\0');
    const DWORD got = GetShortPathNameW(wide.c_str(), out.data(), n);
    if (got == 0 || got >= n) return std::nullopt;
    out.resize(got);
    return narrow(out);
}

void Win32_Dialogs::message(Window_Handle owner, std::string_view text, std::string_view caption) {
    MessageBoxW(reinterpret_cast<HWND>(owner), widen(text).c_str(), widen(caption).c_str(),
                MB_OK | MB_ICONWARNING);
}

} // namespace spirelle::win32
