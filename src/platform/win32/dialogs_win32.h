#pragma once
#include <windows.h>

#include "seams/dialogs.h"

namespace spirelle::win32 {

// The common dialogs over comdlg32 (ChooseColorW, GetOpenFileNameW, loaded on
// first use), the short path of kernel32 and MessageBoxW.
class Win32_Dialogs : public Common_Dialogs {
  public:
    explicit Win32_Dialogs(HINSTANCE instance) : instance_(instance) {}
    std::optional<std::int32_t> choose_color(Window_Handle owner) override;
    std::optional<std::string> choose_file(Window_Handle owner) override;
    std::optional<std::string> short_path(const std::string& path) override;
    void message(Window_Handle owner, std::string_view text, std::string_view caption) override;

  private:
    HINSTANCE instance_;
};

} // namespace spirelle::win32
