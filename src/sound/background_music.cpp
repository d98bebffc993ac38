/*
 * Picks the CD, WAV or MP3 player from BGM_Kind and the file's extension, and passes the window's
 * events on to it. start tells the caller which timer to run, the ticks keep the music going, and
 * stop makes the choice again to end it. All of them share one Sound_Module.
 */
#include "sound/background_music.h"

#include "sound/cd_player.h"
#include "sound/file_player.h"
#include "sound/sound_module.h"
#include "sound/sound_text.h"

namespace spirelle {

namespace {

constexpr int Key_Left = 37;
constexpr int Key_Right = 39;

} // namespace

struct Background_Music::State {
    State(const Settings& s, Mci_Device& mci, Sound_Player& player)
        : settings(s), module(mci, player) {}
    // A reference, not a copy: if BGM_Kind or BGM_File changed between start and stop, stop would
    // choose by the new values.
    const Settings& settings;
    Sound_Module module;
};

Background_Music::Background_Music(const Settings& settings, Mci_Device& mci, Sound_Player& player)
    : state_(std::make_unique<State>(settings, mci, player)) {}

Background_Music::~Background_Music() = default;

Background_Music::Timers Background_Music::start() {
    Timers timers;
    const Settings& s = state_->settings;
    Sound_Module& m = state_->module;
    if (s.BGM_Kind == 1) {
        resume_next([&] { Cd_Open(m); });
        // Asked for whether or not the open worked, since Cd_Open reports nothing; the queries of
        // the first tick decide if the watch goes on.
        timers.cd = true;
    } else if (s.BGM_Kind == 2) {
        const std::string t = sound_text::upper_extension(s.BGM_File);
        // WAV needs no timer because Wav_Play asks the player itself to loop. Any other extension
        // plays nothing.
        if (t == "WAV") resume_next([&] { Wav_Play(m, s.BGM_File); });
        if (t == "MP3") {
            resume_next([&] { Mp3_Play(m, s.BGM_File); });
            timers.mp3 = true;
        }
    }
    return timers;
}

bool Background_Music::cd_tick() {
    // Cd_Watch catches its own exceptions and turns them into Cd_Watch_On = 0, so no resume_next
    // is needed here.
    Cd_Watch(state_->module, state_->settings.BGM_Track);
    return state_->module.Cd_Watch_On != 0;
}

void Background_Music::mp3_tick() {
    // A failure here is dropped; the next tick tries again.
    resume_next([&] { Mp3_Loop(state_->module); });
}

bool Background_Music::arrow_key(int key_code) {
    if (state_->settings.BGM_Kind != 1) return false;
    if (key_code == Key_Left) {
        resume_next([&] { Cd_Prev(state_->module); });
        return true;
    }
    if (key_code == Key_Right) {
        resume_next([&] { Cd_Next(state_->module); });
        return true;
    }
    return false;
}

void Background_Music::stop(bool cd_timer_enabled) {
    const Settings& s = state_->settings;
    Sound_Module& m = state_->module;
    if (cd_timer_enabled) resume_next([&] { Cd_Stop(m); });
    if (s.BGM_Kind == 2) {
        const std::string t = sound_text::upper_extension(s.BGM_File);
        if (t == "WAV") resume_next([&] { Wav_Stop(m); });
        if (t == "MP3") resume_next([&] { Mp3_Stop(m); });
    }
}

} // namespace spirelle
