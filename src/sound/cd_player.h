#pragma once
#include <cstdint>

#include "sound/sound_module.h"

// The audio CD player over the device "cdaudio" (time format TMSF).
namespace spirelle {

// "open cdaudio", then "set cdaudio time format tmsf"; results not inspected.
void Cd_Open(Sound_Module& m);

// The periodic check: starts playback when the disc is stopped, returns to
// the repeat track (BGM_Track, 0 for none) when playback has left it, and
// leaves its verdict in Cd_Watch_On (0 once the device is unusable or any
// step failed).
void Cd_Watch(Sound_Module& m, std::int16_t bgm_track);

// To the start of the previous / next track; a failing step is skipped.
void Cd_Prev(Sound_Module& m);
void Cd_Next(Sound_Module& m);

// "stop cdaudio", then "close cdaudio".
void Cd_Stop(Sound_Module& m);

} // namespace spirelle
