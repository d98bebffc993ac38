#pragma once
#include <memory>

#include "settings/settings.h"

// The saver's background music: what the saver window calls at load, from its
// two timers, for the arrow keys and at its exit. Built over the MCI and sound
// player seams (src/seams/mci.h, src/seams/sound_player.h); on Windows pass
// win32::Mci_Win32 (platform/win32/mci_win32.h) and win32::Sound_Player_Win32
// (platform/win32/sound_player_win32.h). The constructor sends nothing.
namespace spirelle {

class Mci_Device;
class Sound_Player;

class Background_Music {
  public:
    // The settings and the devices must outlive this object; the settings are
    // read afresh at every call.
    Background_Music(const Settings& settings, Mci_Device& mci, Sound_Player& player);
    ~Background_Music();
    Background_Music(const Background_Music&) = delete;
    Background_Music& operator=(const Background_Music&) = delete;

    struct Timers {
        bool cd = false;  // enable the 200 ms CD timer
        bool mp3 = false; // enable the 1000 ms MP3 timer
    };
    // Starts the music of the settings (CD opened, or the file played).
    Timers start();
    // One tick of the CD timer (Cd_Watch); false when the timer must stop.
    bool cd_tick();
    // One tick of the MP3 timer (Mp3_Loop).
    void mp3_tick();
    // An arrow key in CD mode (37 Left: previous track, 39 Right: next);
    // true when the key was taken and must not end the saver.
    bool arrow_key(int key_code);
    // The stops of the exit: the CD when its timer is still enabled, then
    // the file player chosen by the file's extension.
    void stop(bool cd_timer_enabled);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace spirelle
