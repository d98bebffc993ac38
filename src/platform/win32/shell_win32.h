#pragma once
#include "seams/shell.h"

namespace spirelle::win32 {

// ShellExecuteW(owner, "open", address, "", "", SW_SHOWNORMAL).
class Win32_Shell : public Shell {
  public:
    void open(Window_Handle owner, std::string_view address) override;
};

} // namespace spirelle::win32
