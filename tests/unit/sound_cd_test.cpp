#include <gtest/gtest.h>

#include "fakes/fake_mci.h"
#include "fakes/fake_sound_player.h"
#include "fakes/sim_cd_device.h"
#include "sound/cd_player.h"

namespace spirelle {
namespace {

using fakes::Sim_Cd_Device;

// A disc of three tracks of 30, 20 and 40 seconds, opened by Cd_Open.
struct Cd : ::testing::Test {
    Sim_Cd_Device cd{{30, 20, 40}};
    fakes::Fake_Sound_Player player;
    Sound_Module m{cd, player};

    // One 200 ms tick of the saver's CD timer; false when it must stop.
    bool tick(std::int16_t repeat) {
        cd.advance_ms(200);
        Cd_Watch(m, repeat);
        return m.Cd_Watch_On != 0;
    }
    std::size_t play_count() const { return cd.plays().size(); }
};

TEST_F(Cd, OpenSelectsTmsfAndStopCloses) {
    Cd_Open(m);
    EXPECT_TRUE(cd.is_open());
    ASSERT_EQ(cd.calls.size(), 2u);
    EXPECT_EQ(cd.calls[0].command, "open cdaudio");
    EXPECT_EQ(cd.calls[1].command, "set cdaudio time format tmsf");
    EXPECT_EQ(cd.calls[1].code, 0u);
    Cd_Stop(m);
    EXPECT_EQ(cd.calls[2].command, "stop cdaudio");
    EXPECT_EQ(cd.calls[3].command, "close cdaudio");
    EXPECT_FALSE(cd.is_open());
}

TEST_F(Cd, FirstTickThatFindsTheDiscStoppedStartsIt) {
    Cd_Open(m);
    EXPECT_FALSE(cd.is_playing());
    EXPECT_TRUE(tick(0));
    EXPECT_TRUE(cd.is_playing());
    ASSERT_EQ(play_count(), 1u);
    EXPECT_EQ(cd.plays()[0].command, "play cdaudio");

    // Playing: later ticks leave it alone.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(tick(0));
    EXPECT_EQ(play_count(), 1u);

    // At the end of the disc it stops; the next tick sends play again.
    cd.advance_ms(90'000);
    EXPECT_FALSE(cd.is_playing());
    EXPECT_TRUE(tick(0));
    EXPECT_EQ(play_count(), 2u);
}

TEST_F(Cd, RepeatTrackIsReturnedToAfterItEnds) {
    Cd_Open(m);
    EXPECT_TRUE(tick(2));
    EXPECT_EQ(cd.plays().back().command, "play cdaudio from 02:00:00:00");
    EXPECT_EQ(cd.current_track(), 2);

    cd.advance_ms(20'000); // past the end of track 2, into track 3
    EXPECT_EQ(cd.current_track(), 3);
    EXPECT_TRUE(tick(2));
    EXPECT_EQ(cd.current_track(), 2);
    EXPECT_EQ(cd.position_ms(), cd.track_start_ms(2));

    const std::size_t plays = play_count();
    for (int i = 0; i < 10; ++i)
        tick(2); // on track 2 and playing: nothing sent
    EXPECT_EQ(play_count(), plays);
}

TEST_F(Cd, RepeatTrackIsReturnedToAfterAnArrowKey) {
    Cd_Open(m);
    tick(2);
    Cd_Next(m);
    EXPECT_EQ(cd.current_track(), 3);
    EXPECT_TRUE(cd.is_playing());
    tick(2);
    EXPECT_EQ(cd.current_track(), 2);

    Cd_Prev(m);
    EXPECT_EQ(cd.current_track(), 1);
    tick(2);
    EXPECT_EQ(cd.current_track(), 2);
}

TEST_F(Cd, ArrowKeysStepTracksWithoutRepeat) {
    Cd_Open(m);
    tick(0);
    Cd_Next(m);
    EXPECT_EQ(cd.calls.back().command, "play cdaudio from 02:00:00:00");
    EXPECT_EQ(cd.current_track(), 2);
    Cd_Prev(m);
    EXPECT_EQ(cd.current_track(), 1);
    EXPECT_EQ(cd.position_ms(), 0);
}

// Left on the first track and Right on the last: the position query fails,
// the play command carries its failure text and is rejected.
TEST_F(Cd, StepsOffTheDiscChangeNothing) {
    struct Case {
        int start_track;
        void (*step)(Sound_Module&);
        const char* query;
    };
    const Case cases[] = {
        {1, Cd_Prev, "status cdaudio position track 0"},
        {3, Cd_Next, "status cdaudio position track 4"},
    };
    for (const Case& c : cases) {
        Sim_Cd_Device disc({30, 20, 40});
        Sound_Module mod{disc, player};
        Cd_Open(mod);
        disc.send("play cdaudio from " + std::to_string(c.start_track), nullptr, 0);
        disc.advance_ms(5'000);
        const auto before = disc.position_ms();

        c.step(mod);
        EXPECT_EQ(disc.calls[disc.calls.size() - 2].command, c.query);
        EXPECT_EQ(disc.calls.back().command, "play cdaudio from Error:282");
        EXPECT_NE(disc.calls.back().code, 0u);
        EXPECT_TRUE(disc.is_playing());
        EXPECT_EQ(disc.position_ms(), before);
    }
}

TEST_F(Cd, RepeatTrackBeyondTheLastKeepsTheWatchWithNothingPlayed) {
    Cd_Open(m);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(tick(7));
        EXPECT_EQ(cd.calls.back().command, "play cdaudio from Error:282");
    }
    EXPECT_FALSE(cd.is_playing());
}

// No disc, an open tray, no drive: the first tick turns the watch off.
TEST(CdDrive, UnusableDeviceTurnsTheWatchOffAtTheFirstTick) {
    for (auto drive : {Sim_Cd_Device::Drive::No_Disc, Sim_Cd_Device::Drive::Tray_Open,
                       Sim_Cd_Device::Drive::No_Drive}) {
        for (std::int16_t repeat : {0, 2}) {
            Sim_Cd_Device cd({30, 20});
            cd.drive = drive;
            fakes::Fake_Sound_Player player;
            Sound_Module m{cd, player};
            Cd_Open(m);
            Cd_Watch(m, repeat);
            EXPECT_EQ(m.Cd_Watch_On, 0) << static_cast<int>(drive);
            EXPECT_TRUE(cd.plays().empty());
        }
    }
}

TEST(CdWatch, FailuresInsideTheWatchTurnItOff) {
    fakes::Fake_Mci mci;
    fakes::Fake_Sound_Player player;
    Sound_Module m{mci, player};
    std::u16string current = u"abc";
    bool throw_on_mode = false;
    mci.respond = [&](const std::string& cmd) -> fakes::Fake_Mci::Answer {
        if (cmd == "status cdaudio current track") return {0, current};
        if (cmd == "status cdaudio number of tracks") return {0, u"5"};
        if (cmd == "status cdaudio mode") {
            if (throw_on_mode) throw fakes::Platform_Failure();
            return {0, u"playing"};
        }
        return {};
    };

    // A current track that is no number: fine without a repeat track...
    Cd_Watch(m, 0);
    EXPECT_EQ(m.Cd_Watch_On, -1);
    // ...but with one the comparison cannot be made.
    Cd_Watch(m, 2);
    EXPECT_EQ(m.Cd_Watch_On, 0);

    current.assign(1, u'2');
    Cd_Watch(m, 2);
    EXPECT_EQ(m.Cd_Watch_On, -1);
    throw_on_mode = true;
    Cd_Watch(m, 2);
    EXPECT_EQ(m.Cd_Watch_On, 0);
}

// The mode test reads the first seven characters of the buffer: only a reply
// beginning "stopped" starts playback.
TEST(CdWatch, OnlyStoppedStartsPlayback) {
    struct Case {
        const char16_t* mode;
        bool plays;
    };
    const Case cases[] = {{u"stopped", true},  {u"playing", false}, {u"paused", false},
                          {u"seeking", false}, {u"Stopped", false}, {u"stop", false}};
    for (const Case& c : cases) {
        fakes::Fake_Mci mci;
        fakes::Fake_Sound_Player player;
        Sound_Module m{mci, player};
        m.Cd_Mode_Buf[0] = u'x'; // whatever an earlier reply left
        mci.respond = [&](const std::string& cmd) -> fakes::Fake_Mci::Answer {
            if (cmd == "status cdaudio mode") return {0, c.mode};
            return {0, u"1"};
        };
        Cd_Watch(m, 0);
        EXPECT_EQ(mci.commands().back() == "play cdaudio", c.plays)
            << std::string(c.mode, c.mode + 4);
        bool mode_capacity_255 = false;
        for (const auto& call : mci.calls)
            if (call.command == "status cdaudio mode") mode_capacity_255 = call.capacity == 255;
        EXPECT_TRUE(mode_capacity_255);
    }
}

// Cd_Mode_Buf is the module's own and is never cleared: a mode query that
// fails leaves the earlier reply in it, and the test reads that reply again.
TEST(CdWatch, FailedModeQueryReadsTheEarlierReply) {
    fakes::Fake_Mci mci;
    fakes::Fake_Sound_Player player;
    Sound_Module m{mci, player};
    std::uint32_t mode_code = 0;
    mci.respond = [&](const std::string& cmd) -> fakes::Fake_Mci::Answer {
        if (cmd == "status cdaudio mode") return {mode_code, u"stopped"};
        return {0, u"1"};
    };
    Cd_Watch(m, 0);
    mode_code = 276;
    mci.calls.clear();
    Cd_Watch(m, 0);
    EXPECT_EQ(mci.commands().back(), "play cdaudio");
    EXPECT_EQ(m.Cd_Watch_On, -1);
}

// The arrow keys read the current track as the number it begins with; a
// number beyond 16 bits, or a step that overflows, skips that step.
TEST(CdArrows, TrackNumberEdgeCases) {
    struct Case {
        const char16_t* current;
        int step;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {u"4",
         +1,
         {"status cdaudio current track", "status cdaudio position track 5",
          "play cdaudio from P"}},
        {u"4",
         -1,
         {"status cdaudio current track", "status cdaudio position track 3",
          "play cdaudio from P"}},
        {u"40000",
         +1,
         {"status cdaudio current track", "status cdaudio position track 1",
          "play cdaudio from P"}},
        {u"40000",
         -1,
         {"status cdaudio current track", "status cdaudio position track -1",
          "play cdaudio from P"}},
        {u"32767", +1, {"status cdaudio current track", "play cdaudio"}},
        {u"-32768", -1, {"status cdaudio current track", "play cdaudio"}},
        {u"2.5",
         +1,
         {"status cdaudio current track", "status cdaudio position track 3",
          "play cdaudio from P"}},
    };
    for (const Case& c : cases) {
        fakes::Fake_Mci mci;
        fakes::Fake_Sound_Player player;
        Sound_Module m{mci, player};
        mci.respond = [&](const std::string& cmd) -> fakes::Fake_Mci::Answer {
            if (cmd == "status cdaudio current track") return {0, c.current};
            return {0, u"P"};
        };
        (c.step > 0 ? Cd_Next : Cd_Prev)(m);
        EXPECT_EQ(mci.commands(), c.sent) << std::string(c.current, c.current + 2) << ' ' << c.step;
    }
}

} // namespace
} // namespace spirelle
