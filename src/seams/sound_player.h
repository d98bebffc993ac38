#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The platform's wave output and sound player, and the short (8.3) form of a
// path, which the MP3 open command uses. One Win32 implementation
// (waveOutGetNumDevs, PlaySoundW, GetShortPathNameW) and one recording fake.
namespace spirelle {

namespace sound_flags {
inline constexpr std::uint32_t Async = 0x0001;         // SND_ASYNC
inline constexpr std::uint32_t No_Default = 0x0002;    // SND_NODEFAULT
inline constexpr std::uint32_t Loop = 0x0008;          // SND_LOOP
inline constexpr std::uint32_t File_Name = 0x00020000; // SND_FILENAME
} // namespace sound_flags

class Sound_Player {
  public:
    virtual ~Sound_Player() = default;

    // waveOutGetNumDevs: the number of wave output devices.
    virtual std::uint32_t wave_device_count() = 0;

    // PlaySoundW(name or NULL, NULL, flags); name is UTF-8. Nonzero on success.
    virtual std::int32_t play_sound(std::optional<std::string_view> name, std::uint32_t flags) = 0;

    // GetShortPathNameW(path, buffer, capacity): the length of the short form
    // written into buffer (NUL not counted), the size the buffer would need
    // when it is too small, 0 on failure.
    virtual std::uint32_t short_path(std::string_view path, char16_t* buffer,
                                     std::size_t capacity) = 0;
};

} // namespace spirelle
