#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

// The window manager, kernel and password services that start-up and the
// saver's exit use. One Win32 implementation (src/platform/win32) and one
// recording fake (tests/fakes).
namespace spirelle {

using Window_Handle = std::uintptr_t;

inline constexpr unsigned SPI_SetScreenSaveActive = 17;   // 0x0011
inline constexpr unsigned SPI_SetScreenSaverRunning = 97; // 0x0061
inline constexpr std::uint32_t Platform_Win32_NT = 2;

struct Version_Info {
    int result = 0;                // what GetVersionExA returned
    std::uint32_t platform_id = 0; // dwPlatformId
};

// Held while this process is the one running instance; destroying it lets the
// next start take the lock (the system also lets it go when the process ends).
class Instance_Lock {
  public:
    Instance_Lock() = default;
    virtual ~Instance_Lock() = default;
    Instance_Lock(const Instance_Lock&) = delete;
    Instance_Lock& operator=(const Instance_Lock&) = delete;
};

class System_Services {
  public:
    virtual ~System_Services() = default;

    // A top-level window with this title (UTF-8) exists.
    virtual bool window_exists(std::string_view title) = 0;
    // The handle names a live window that can hold a child window of another
    // process: not the desktop window, and owned by a thread of some process.
    virtual bool can_host_child(Window_Handle handle) = 0;
    // Takes the named lock of this login session (UTF-8 name), held until the
    // owner is destroyed. nullptr when another process holds it; an owner that
    // holds nothing when the system cannot give such a lock at all (the window
    // probe then stands alone).
    virtual std::unique_ptr<Instance_Lock> take_instance_lock(std::string_view name) = 0;
    // Brings the top-level window of this title (UTF-8) to the front: restored
    // when minimised, then made the foreground window. False when there is none.
    virtual bool bring_to_front(std::string_view title) = 0;
    // ShowCursor: the new display count.
    virtual int show_cursor(bool show) = 0;
    // SystemParametersInfo(action, param, NULL, 0); the result is not used.
    virtual void system_parameters(unsigned action, std::uint32_t param) = 0;
    virtual Version_Info version() = 0;

    // Password services of the Windows 95/98/Me family, loaded at run time
    // from the system folder only. change_password: PwdChangePasswordA
    // ("SCRSAVE", owner, 0, 0). verify_password: VerifyScreenSavePwd(owner);
    // nullopt when the service cannot be loaded or called.
    virtual void change_password(Window_Handle owner) = 0;
    virtual std::optional<bool> verify_password(Window_Handle owner) = 0;
};

} // namespace spirelle
