#include <gtest/gtest.h>

#include "fakes/fake_mci.h"
#include "fakes/fake_sound_player.h"
#include "sound/file_player.h"
#include "sound/sound_text.h"

namespace spirelle {
namespace {

using fakes::Fake_Mci;

// Padded with blanks to 255 UTF-16 units.
std::string padded(const std::string& command) {
    std::u16string wide = sound_text::to_utf16(command);
    wide.resize(Mp3_Buf_Len, u' ');
    return sound_text::to_utf8(wide);
}

struct File_Player : ::testing::Test {
    Fake_Mci mci;
    fakes::Fake_Sound_Player player;
    Sound_Module m{mci, player};
};

TEST_F(File_Player, Mp3OpensTheQuotedShortPathAndPlays) {
    player.short_form = u"C:\\MUSIC~1\\SONG~1.MP3";
    Mp3_Play(m, "C:\\Music Files\\song one.mp3");
    EXPECT_EQ(player.short_path_queries, std::vector<std::string>{"C:\\Music Files\\song one.mp3"});
    ASSERT_EQ(mci.calls.size(), 2u);
    EXPECT_EQ(mci.calls[0].command,
              padded("open \"C:\\MUSIC~1\\SONG~1.MP3\" type MPEGVideo Alias MP3Play"));
    EXPECT_EQ(mci.calls[0].capacity, 0u);
    EXPECT_EQ(mci.calls[1].command, "play MP3Play");
}

// Without a short form (short names switched off, or a short form too long
// for the buffer) the long path is opened as it stands, quoted.
TEST_F(File_Player, Mp3FallsBackToTheQuotedLongPath) {
    const std::string file = "D:\\曲 type waveaudio alias x\\a b.mp3";
    for (const std::u16string& short_form : {std::u16string(), std::u16string(255, u'A')}) {
        mci.calls.clear();
        player.short_form = short_form;
        Mp3_Play(m, file);
        ASSERT_FALSE(mci.calls.empty());
        EXPECT_EQ(mci.calls[0].command,
                  padded("open \"" + file + "\" type MPEGVideo Alias MP3Play"));
    }
    // A short form that just fits the buffer is used (and the command cut).
    mci.calls.clear();
    player.short_form = std::u16string(254, u'B');
    Mp3_Play(m, file);
    EXPECT_EQ(sound_text::to_utf16(mci.calls[0].command), u"open \"" + std::u16string(249, u'B'));
}

// A name from the settings file that holds a quote has no short form; put
// into the quotes as it stands it would end them and add its own words.
TEST_F(File_Player, Mp3NameWithAQuoteCannotAddWordsToTheOpen) {
    Mp3_Play(m, "C:\\a.wav\" type waveaudio alias MP3Play wait x.mp3");
    ASSERT_FALSE(mci.calls.empty());
    EXPECT_EQ(mci.calls[0].command, padded("open \"\" type MPEGVideo Alias MP3Play"));
}

TEST_F(File_Player, Mp3OpenCommandIsCutAt255Characters) {
    const std::u16string path = u"C:\\" + std::u16string(300, u'長');
    const std::u16string command = Mp3_Open_Command(path);
    ASSERT_EQ(command.size(), 255u);
    EXPECT_EQ(command.substr(0, 9), u"open \"C:\\");
    EXPECT_EQ(command.back(), u'長');
    // A cut that would split a surrogate pair drops its first half.
    const std::u16string pairs =
        Mp3_Open_Command(std::u16string(248, u'x') + u"\xD83D\xDE00" + u"yyyy");
    ASSERT_EQ(pairs.size(), 255u);
    EXPECT_EQ(pairs.back(), u' ');
    EXPECT_EQ(sound_text::to_utf8(pairs).find("\xEF\xBF\xBD"), std::string::npos);
}

TEST_F(File_Player, FailedOpenPlaysNothing) {
    mci.respond = [](const std::string& cmd) {
        return Fake_Mci::Answer{cmd.rfind("open", 0) == 0 ? 275u : 0u, u""};
    };
    Mp3_Play(m, "C:\\none.mp3");
    EXPECT_EQ(mci.calls.size(), 1u);
}

TEST_F(File_Player, Mp3LoopRestartsWhateverIsNotPlaying) {
    struct Case {
        std::uint32_t code;
        const char16_t* mode;
        bool restarted;
    };
    const Case cases[] = {{0, u"playing", false},
                          {0, u"stopped", true},
                          {0, u"paused", true},
                          {0, u"seeking", true},
                          {263, u"", true}};
    for (const Case& c : cases) {
        Fake_Mci dev;
        Sound_Module mod{dev, player};
        dev.respond = [&](const std::string&) { return Fake_Mci::Answer{c.code, c.mode}; };
        Mp3_Loop(mod);
        std::vector<std::string> expected{"status MP3Play mode"};
        if (c.restarted) expected.insert(expected.end(), {"stop MP3Play", "play MP3Play from 0"});
        EXPECT_EQ(dev.commands(), expected);
        EXPECT_EQ(dev.calls[0].capacity, 30u);
    }
}

TEST_F(File_Player, Mp3StopStopsAndCloses) {
    Mp3_Stop(m);
    EXPECT_EQ(mci.commands(), (std::vector<std::string>{"stop MP3Play", "close MP3Play"}));
}

TEST_F(File_Player, WavPlaysOnlyAFileInALoop) {
    m.Api_Result = 5;
    Wav_Play(m, "C:\\a.wav");
    ASSERT_EQ(player.plays.size(), 1u);
    EXPECT_EQ(player.plays[0].name, "C:\\a.wav");
    EXPECT_EQ(player.plays[0].flags, 0x00020000u | 0x0002u | 0x0001u | 0x0008u);
    EXPECT_EQ(m.Api_Result, 1);

    Wav_Stop(m);
    ASSERT_EQ(player.plays.size(), 2u);
    EXPECT_EQ(player.plays[1].name, std::nullopt);
    EXPECT_EQ(player.plays[1].flags, 0u);
}

TEST_F(File_Player, WavWithoutWaveDevicePlaysNothing) {
    for (std::uint32_t devices : {0u, 0x80000000u}) { // 0, or negative as a signed count
        player.plays.clear();
        player.wave_devices = devices;
        m.Api_Result = 5;
        Wav_Play(m, "C:\\a.wav");
        EXPECT_TRUE(player.plays.empty());
        EXPECT_EQ(m.Api_Result, 5);
        Wav_Stop(m); // made all the same
        EXPECT_EQ(player.plays.size(), 1u);
    }
}

} // namespace
} // namespace spirelle
