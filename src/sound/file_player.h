#pragma once
#include <cstdint>
#include <string_view>

#include "sound/sound_module.h"

// MP3 playback (MCI type MPEGVideo, alias MP3Play) and WAV playback (the
// platform's sound player), each looping for as long as the saver runs.
namespace spirelle {

// Capacity of Mp3_Play's path and command buffers.
inline constexpr std::size_t Mp3_Buf_Len = 255;

// The open command: 'open "<path>" type MPEGVideo Alias MP3Play', padded
// with blanks or cut to Mp3_Buf_Len UTF-16 units. The path is quoted so that
// blanks or MCI keywords in it stay part of the name; a path holding a quote
// is put in as the empty name.
std::u16string Mp3_Open_Command(std::u16string_view path);

// Opens the file under its short (8.3) path, or its long path when it has no
// short one, and plays it when the open succeeded.
void Mp3_Play(Sound_Module& m, std::string_view bgm_file);
// -1 when the first seven characters of the mode reply are "playing", else 0.
std::int16_t Mp3_Is_Playing(Sound_Module& m);
// From the start again when it is no longer playing.
void Mp3_Loop(Sound_Module& m);
void Mp3_Stop(Sound_Module& m);

// Plays the file in a loop in the background, only ever as a file and never
// the system's default sound; nothing without a wave output device.
void Wav_Play(Sound_Module& m, std::string_view bgm_file);
void Wav_Stop(Sound_Module& m);

} // namespace spirelle
