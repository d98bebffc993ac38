#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

#include "seams/codepage.h"
#include "settings_temp_dir.h"

namespace {

struct Tool_Run {
    int status;
    std::string out, err;
};

// Runs spirelle-tool with the arguments (already quoted for the shell).
Tool_Run tool(const Temp_Dir& dir, const std::string& args) {
    const std::string out = dir.file("out.txt"), err = dir.file("err.txt");
    const std::string cmd =
        std::string("'") + SPIRELLE_TOOL + "' " + args + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Temp_Dir::read(out), Temp_Dir::read(err)};
}

TEST(SettingsTool, PrintsTheTenFieldsAsTheSaverLoadsThem) {
    Temp_Dir dir;
    const std::string music = dir.write("曲.mp3", "ID3");
    // ﾁｭｰﾌﾞの数=abc fails its conversion; 渦巻き度=2.5 rounds to 2; BGM区分=2.9 rounds down.
    const std::string ini =
        dir.write("my.ini", "[Section]\r\n\x90\x46\x82\xcc\x94\xcd\x88\xcd(F)= 255\r\n"
                            "\xc1\xad\xb0\xcc\xde\x82\xcc\x90\x94=abc\r\n"
                            "\x89\x51\x8a\xaa\x82\xab\x93\x78=-2.5\r\n"
                            "BGM\x8b\xe6\x95\xaa=2.9\r\n"
                            "BGM\xcc\xa7\xb2\xd9=" +
                                spirelle::codepage::utf8_to_cp932(music).value() +
                                "\\\r\n"
                                "\xcc\xda\xb0\xd1\xda\xb0\xc4= 5\r\n");
    const Tool_Run r = tool(dir, "settings --ini '" + ini + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "Ring_Color(0)=255\nRing_Color(1)=0\nRing_Color(2)=0\nWave_Len=255\nTube_Count=0\n"
              "Twirl_Degree=-2\nTwirl_Auto=1\nBGM_Kind=2\nBGM_Track=0\nBGM_File=" +
                  music + "\\\n");
}

// As the saver would, but with one line on stderr that names the file and why.
TEST(SettingsTool, UnreadableFileGivesTheDefaultsAndOneWarning) {
    Temp_Dir dir;
    const std::string fifo = dir.file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string defaults =
        "Ring_Color(0)=16777215\nRing_Color(1)=0\nRing_Color(2)=0\nWave_Len=255\n"
        "Tube_Count=300\nTwirl_Degree=0\nTwirl_Auto=1\nBGM_Kind=0\nBGM_Track=0\nBGM_File=\n";
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {dir.file("missing.ini"), "no such file or directory"},
        {dir.file(""), "a folder"},
        {fifo, "not a regular file"},
    };
    for (const auto& c : cases) {
        const Tool_Run r = tool(dir, "settings --ini '" + c.path + "'");
        EXPECT_EQ(r.status, 0) << c.path;
        EXPECT_EQ(r.out, defaults) << c.path;
        EXPECT_EQ(r.err, "spirelle-tool: warning: cannot read " + c.path + " (" + c.why +
                             "); the defaults follow\n");
    }
}

TEST(SettingsTool, BadArgumentsGiveOneLineAndStatusTwo) {
    Temp_Dir dir;
    for (const char* args : {"settings --ini", "settings --size 1x1", "settings extra",
                             "settings --ini a --ini b", "settings --ini ''"}) {
        const Tool_Run r = tool(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(r.err.rfind("spirelle-tool: ", 0), 0u) << args;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args;
    }
}

} // namespace
