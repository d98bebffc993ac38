/*
 * Declares the Windows implementation of the sound seam; short_path writes UTF-16 into a buffer
 * the caller owns, with its capacity counted in characters.
 */
#pragma once
#include "seams/sound_player.h"

namespace spirelle::win32 {

// waveOutGetNumDevs and PlaySoundW (winmm), GetShortPathNameW (kernel32).
class Sound_Player_Win32 final : public Sound_Player {
  public:
    std::uint32_t wave_device_count() override;
    std::int32_t play_sound(std::optional<std::string_view> name, std::uint32_t flags) override;
    std::uint32_t short_path(std::string_view path, char16_t* buffer,
                             std::size_t capacity) override;
};

} // namespace spirelle::win32
