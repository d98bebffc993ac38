/*
 * Sends MCI command strings and fetches the text of MCI error codes, widening UTF-8 commands and
 * passing the caller's UTF-16 buffers straight to winmm.
 */
#include "platform/win32/mci_win32.h"

#include <windows.h>
#include <mmsystem.h>

#include <climits>

#include "platform/win32/win_text.h"

namespace spirelle::win32 {

namespace {
// Where size_t has 64 bits, a plain cast of 2^32 would wrap to 0.
UINT clamp_capacity(std::size_t capacity) {
    return capacity > UINT_MAX ? UINT_MAX : static_cast<UINT>(capacity);
}
} // namespace

std::uint32_t Mci_Win32::send(std::string_view command, char16_t* reply, std::size_t capacity) {
    const std::wstring text = widen(command);
    // Zero capacity nulls the buffer, and a null buffer forces length 0.
    wchar_t* buffer = capacity == 0 ? nullptr : reinterpret_cast<wchar_t*>(reply);
    return mciSendStringW(text.c_str(), buffer, buffer ? clamp_capacity(capacity) : 0, nullptr);
}

bool Mci_Win32::error_text(std::uint32_t code, char16_t* buffer, std::size_t capacity) {
    if (buffer == nullptr || capacity == 0) return false;
    return mciGetErrorStringW(code, reinterpret_cast<wchar_t*>(buffer), clamp_capacity(capacity)) !=
           FALSE;
}

} // namespace spirelle::win32
