#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// The MCI command-string interface of the multimedia library. The reply and
// error buffers belong to the caller and are written in place: whatever the
// device leaves behind the first NUL stays there until it is overwritten.
// One Win32 implementation (mciSendStringW / mciGetErrorStringW) and test
// fakes (a scripted device and a simulated CD drive).
namespace spirelle {

class Mci_Device {
  public:
    virtual ~Mci_Device() = default;

    // Sends one command line (UTF-8). reply may be null with capacity 0 for
    // a command that wants no answer; otherwise capacity is the number of
    // UTF-16 units the device may write, its NUL included. Returns 0 or an
    // MCI error code.
    virtual std::uint32_t send(std::string_view command, char16_t* reply, std::size_t capacity) = 0;

    // Writes the NUL-terminated description of an error code into buffer;
    // false when it wrote none.
    virtual bool error_text(std::uint32_t code, char16_t* buffer, std::size_t capacity) = 0;
};

} // namespace spirelle
