#include "platform/win32/system_win32.h"

#include <windows.h>

#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/win_text.h"

namespace spirelle::win32 {

namespace {

HWND to_hwnd(Window_Handle h) { return reinterpret_cast<HWND>(h); }

// A module from the system folder, never from the current or the program's
// folder, where a planted DLL could stand.
Module load_system_module(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return Module{};
    std::wstring path(folder, n);
    path += L'\\';
    path += name;
    return Module(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

// A named mutex owned by this thread (the only one); released and closed once.
class Mutex_Lock : public Instance_Lock {
  public:
    explicit Mutex_Lock(HANDLE mutex) : mutex_(mutex) {}
    ~Mutex_Lock() override {
        if (mutex_) ReleaseMutex(mutex_.get());
    }

  private:
    Unique_Handle<HANDLE, close_handle> mutex_;
};

} // namespace

bool Win32_System::window_exists(std::string_view title) {
    return FindWindowW(nullptr, widen(title).c_str()) != nullptr;
}

bool Win32_System::can_host_child(Window_Handle handle) {
    const HWND w = to_hwnd(handle);
    if (handle == 0 || !IsWindow(w)) return false;
    // The desktop never goes away, so a pane in it would never end; a window
    // that no thread owns has nobody to take its children away either.
    if (w == GetDesktopWindow()) return false;
    return GetWindowThreadProcessId(w, nullptr) != 0;
}

std::unique_ptr<Instance_Lock> Win32_System::take_instance_lock(std::string_view name) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, widen(name).c_str());
    if (!mutex) {
        // Denied: the mutex exists, made by an instance under other rights.
        if (GetLastError() == ERROR_ACCESS_DENIED) return nullptr;
        return std::make_unique<Instance_Lock>();
    }
    // An abandoned mutex (its owner died) passes to the caller.
    const DWORD r = WaitForSingleObject(mutex, 0);
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return nullptr;
    }
    return std::make_unique<Mutex_Lock>(mutex);
}

// A process that the foreground process has just started (the desktop's
// shell, the control panel) may set the foreground window, so a second start
// can bring the dialog forward.
bool Win32_System::bring_to_front(std::string_view title) {
    const HWND w = FindWindowW(nullptr, widen(title).c_str());
    if (!w) return false;
    if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
    SetForegroundWindow(w);
    return true;
}

int Win32_System::show_cursor(bool show) { return ShowCursor(show ? TRUE : FALSE); }

void Win32_System::system_parameters(unsigned action, std::uint32_t param) {
    SystemParametersInfoW(action, param, nullptr, 0);
}

Version_Info Win32_System::version() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info); // 148
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    const int r = GetVersionExA(&info) ? 1 : 0;
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return {r, info.dwPlatformId};
}

void Win32_System::change_password(Window_Handle owner) {
    Module mpr = load_system_module(L"mpr.dll");
    if (!mpr) return;
    using Fn = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);
    auto fn = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(mpr.get(), "PwdChangePasswordA")));
    if (fn) fn("SCRSAVE", to_hwnd(owner), 0, nullptr);
}

std::optional<bool> Win32_System::verify_password(Window_Handle owner) {
    Module cpl = load_system_module(L"password.cpl");
    if (!cpl) return std::nullopt;
    using Fn = BOOL(WINAPI*)(HWND);
    auto fn = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(cpl.get(), "VerifyScreenSavePwd")));
    if (!fn) return std::nullopt;
    return fn(to_hwnd(owner)) != FALSE;
}

} // namespace spirelle::win32
