#pragma once
#include "seams/mci.h"

namespace spirelle::win32 {

// MCI over mciSendStringW / mciGetErrorStringW (winmm), no callback window.
class Mci_Win32 final : public Mci_Device {
  public:
    std::uint32_t send(std::string_view command, char16_t* reply, std::size_t capacity) override;
    bool error_text(std::uint32_t code, char16_t* buffer, std::size_t capacity) override;
};

} // namespace spirelle::win32
