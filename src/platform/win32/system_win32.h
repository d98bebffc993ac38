#pragma once
#include "seams/system.h"

namespace spirelle::win32 {

// The system services over user32 and kernel32; the password services of the
// Windows 95/98/Me family are loaded at run time, from the system folder only.
class Win32_System : public System_Services {
  public:
    bool window_exists(std::string_view title) override;
    bool can_host_child(Window_Handle handle) override;
    std::unique_ptr<Instance_Lock> take_instance_lock(std::string_view name) override;
    bool bring_to_front(std::string_view title) override;
    int show_cursor(bool show) override;
    void system_parameters(unsigned action, std::uint32_t param) override;
    Version_Info version() override;
    void change_password(Window_Handle owner) override;
    std::optional<bool> verify_password(Window_Handle owner) override;
};

} // namespace spirelle::win32
