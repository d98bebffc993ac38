/*
 * Forwards sound playing, the wave device count and short path lookup to the Windows API, widening
 * UTF-8 arguments on the way.
 */
#include "platform/win32/sound_player_win32.h"

#include <windows.h>
#include <mmsystem.h>

#include <climits>
#include <string>

#include "platform/win32/win_text.h"

namespace spirelle::win32 {

std::uint32_t Sound_Player_Win32::wave_device_count() { return waveOutGetNumDevs(); }

std::int32_t Sound_Player_Win32::play_sound(std::optional<std::string_view> name,
                                            std::uint32_t flags) {
    // An absent name goes on as a null pointer, which stops the sound being played; an empty
    // string would be a name.
    if (!name) return PlaySoundW(nullptr, nullptr, flags) ? 1 : 0;
    const std::wstring wide = widen(*name);
    return PlaySoundW(wide.c_str(), nullptr, flags) ? 1 : 0;
}

std::uint32_t Sound_Player_Win32::short_path(std::string_view path, char16_t* buffer,
                                             std::size_t capacity) {
    const std::wstring wide = widen(path);
    const DWORD cap = capacity > ULONG_MAX ? ULONG_MAX : static_cast<DWORD>(capacity);
    // Returns the API's count as it is: 0 on failure, and a value above the capacity when the
    // buffer is too small.
    return GetShortPathNameW(wide.c_str(), reinterpret_cast<wchar_t*>(buffer), cap);
}

} // namespace spirelle::win32
