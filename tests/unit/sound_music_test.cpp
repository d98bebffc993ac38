/*
 * Drives Background_Music through start, ticks, arrow keys and stop against recording fakes, and
 * checks which device each kind of music reaches. Kind 1 plays the CD through the MCI object, kind
 * 2 plays the file named in the settings, and the tested kinds 0, 3 and -1 stay silent. start()
 * reports which timers are wanted, and the CD timer's last state goes back into stop(), which uses
 * it to decide whether the CD is closed.
 */
#include <gtest/gtest.h>

#include "fakes/fake_mci.h"
#include "fakes/fake_sound_player.h"
#include "fakes/sim_cd_device.h"
#include "sound/background_music.h"

namespace spirelle {
namespace {

// The file is chosen by its last three characters, upper-cased: WAV, then,
// as a separate test, MP3. The exit stops what the start started.
TEST(Background_Music_File, ExtensionChoosesThePlayer) {
    struct Case {
        const char* file;
        bool wav, mp3;
    };
    // "wav" counts as a WAV file although it has no dot, because the last three characters are
    // compared and nothing before them; "av" is too short to match.
    const Case cases[] = {
        {"C:\\a.wav", true, false}, {"C:\\a.Wav", true, false},  {"C:\\b.mP3", false, true},
        {"C:\\b.MP3", false, true}, {"C:\\c.ogg", false, false}, {"C:\\c.wma", false, false},
        {"wav", true, false},       {"av", false, false},        {"", false, false},
    };
    for (const Case& c : cases) {
        fakes::Fake_Mci mci;
        fakes::Fake_Sound_Player player;
        player.short_form = u"C:\\B.MP3";
        Settings s;
        s.BGM_Kind = 2;
        s.BGM_File = c.file;
        Background_Music music(s, mci, player);
        EXPECT_TRUE(mci.calls.empty());

        const auto timers = music.start();
        EXPECT_FALSE(timers.cd);
        EXPECT_EQ(timers.mp3, c.mp3) << c.file;
        EXPECT_EQ(player.plays.size(), c.wav ? 1u : 0u) << c.file;
        EXPECT_EQ(mci.calls.size(), c.mp3 ? 2u : 0u) << c.file; // open, play

        music.stop(false);
        // The count runs on from the start: one play for the file, then one without a name that
        // silences it.
        EXPECT_EQ(player.plays.size(), c.wav ? 2u : 0u) << c.file;
        EXPECT_EQ(mci.calls.size(), c.mp3 ? 4u : 0u) << c.file; // stop, close
        if (c.mp3) {
            EXPECT_EQ(mci.calls.back().command, "close MP3Play");
        }
    }
}

TEST(Background_Music_File, Mp3TickLoopsAndNothingElseTouchesTheCd) {
    fakes::Fake_Mci mci;
    fakes::Fake_Sound_Player player;
    Settings s;
    s.BGM_Kind = 2;
    s.BGM_File = "C:\\x.mp3";
    Background_Music music(s, mci, player);
    music.start();
    // Drops the open and play sent by start(), so the list below holds the tick's commands alone.
    mci.calls.clear();
    music.mp3_tick();
    EXPECT_EQ(mci.commands(), (std::vector<std::string>{"status MP3Play mode", "stop MP3Play",
                                                        "play MP3Play from 0"}));
    // Arrow keys are ordinary keys outside CD mode.
    EXPECT_FALSE(music.arrow_key(37));
    EXPECT_FALSE(music.arrow_key(39));
    // Still the three commands of the tick, so neither arrow key sent anything.
    EXPECT_EQ(mci.calls.size(), 3u);
}

TEST(Background_Music_Cd, ArrowsStepTracksAndOtherKeysEndTheSaver) {
    fakes::Sim_Cd_Device cd({30, 30, 30});
    fakes::Fake_Sound_Player player;
    Settings s;
    s.BGM_Kind = 1;
    Background_Music music(s, cd, player);
    const auto timers = music.start();
    EXPECT_TRUE(timers.cd);
    EXPECT_FALSE(timers.mp3);
    EXPECT_TRUE(music.cd_tick());
    EXPECT_TRUE(cd.is_playing());

    EXPECT_TRUE(music.arrow_key(39));
    EXPECT_EQ(cd.current_track(), 2);
    EXPECT_TRUE(music.arrow_key(37));
    EXPECT_EQ(cd.current_track(), 1);
    // False means the key was not used for the music; 38 and 40 are refused just like 13 and 27.
    for (int key : {38, 40, 13, 27})
        EXPECT_FALSE(music.arrow_key(key)) << key;

    music.stop(true);
    EXPECT_FALSE(cd.is_open());
    EXPECT_EQ(cd.calls.back().command, "close cdaudio");
}

// With no disc the first tick stops the CD timer, and the exit (called with
// the timer off) sends nothing to the device.
TEST(Background_Music_Cd, NoDiscStopsTheTimerAndTheExitLeavesTheDevice) {
    fakes::Sim_Cd_Device cd({30});
    cd.drive = fakes::Sim_Cd_Device::Drive::No_Disc;
    fakes::Fake_Sound_Player player;
    Settings s;
    s.BGM_Kind = 1;
    Background_Music music(s, cd, player);
    EXPECT_TRUE(music.start().cd);
    const bool timer_on = music.cd_tick();
    EXPECT_FALSE(timer_on);
    // Counted after the tick, which may itself have sent commands, so the comparison covers stop()
    // alone.
    const std::size_t sent = cd.calls.size();
    music.stop(timer_on);
    EXPECT_EQ(cd.calls.size(), sent);
}

TEST(Background_Music_None, NoMusicKindSendsNothing) {
    for (std::int16_t kind : {0, 3, -1}) {
        fakes::Fake_Mci mci;
        fakes::Fake_Sound_Player player;
        Settings s;
        s.BGM_Kind = kind;
        // A playable name, so a kind wrongly taken for file music would show up in player.plays.
        s.BGM_File = "C:\\a.wav";
        Background_Music music(s, mci, player);
        const auto timers = music.start();
        EXPECT_FALSE(timers.cd || timers.mp3);
        EXPECT_FALSE(music.arrow_key(37));
        music.stop(false);
        EXPECT_TRUE(mci.calls.empty());
        EXPECT_TRUE(player.plays.empty());
    }
}

} // namespace
} // namespace spirelle
