/*
 * Runs the tool's settings command on small ini files written into a Temp_Dir and checks three
 * things: exit status, stdout and stderr. The loaded fields go to stdout, and remarks about the
 * file go to stderr. A file that cannot be read or holds no known key still ends with status 0 and
 * the defaults; bad arguments end with status 2 and an empty stdout. The bytes on disk matter, so
 * code page 932 text is spelled in escapes while UTF-8 text stands as it is.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "seams/codepage.h"
#include "settings_temp_dir.h"
#include "tool_run.h"

namespace {

TEST(SettingsTool, PrintsEveryFieldAsTheSaverLoadsIt) {
    Temp_Dir dir;
    // The path goes into the ini in code page 932 and is expected back in UTF-8 on stdout.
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
                                "\xcc\xda\xb0\xd1\xda\xb0\xc4= 5\r\n"
                                "\xd3\xc6\xc0\xb0=2\r\n");
    const Tool_Run r = run_tool(dir, "settings --ini '" + ini + "'");
    EXPECT_EQ(r.status, 0);
    // Each value read otherwise than written is said, as the Linux program says it.
    const std::string warning = "spirelle-tool: warning: " + ini + ": ";
    // The whole text is compared, so the values that must pass in silence are covered too: the
    // space before 255 and 5, and the backslash that ends the music path.
    EXPECT_EQ(r.err, warning +
                         "ﾁｭｰﾌﾞの数=abc is no number, so it reads as 0; the dialog's range is "
                         "200 to 500\n" +
                         warning + "渦巻き度=-2.5 is rounded to -2\n" + warning +
                         "BGM区分=2.9 is rounded down to 2\n");
    // Tube_Count is 0, neither the default 300 nor raised to the dialog's minimum of 200. Keys
    // absent from the file, such as Wave_Len, show their defaults, and the music path keeps its
    // final backslash.
    EXPECT_EQ(r.out,
              "Ring_Color(0)=255\nRing_Color(1)=0\nRing_Color(2)=0\nWave_Len=255\nTube_Count=0\n"
              "Twirl_Degree=-2\nTwirl_Auto=1\nBGM_Kind=2\nBGM_Track=0\nBGM_File=" +
                  music + "\\\nFrame_Rate=5\nMonitor_Layout=2\n");
}

// As the saver would, but with one line on stderr that names the file and why.
TEST(SettingsTool, UnreadableFileGivesTheDefaultsAndOneWarning) {
    Temp_Dir dir;
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so the
    // tool has to notice the file's type or this test hangs.
    const std::string fifo = dir.file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string defaults =
        "Ring_Color(0)=16777215\nRing_Color(1)=0\nRing_Color(2)=0\nWave_Len=255\n"
        "Tube_Count=300\nTwirl_Degree=0\nTwirl_Auto=1\nBGM_Kind=0\nBGM_Track=0\nBGM_File=\n"
        "Frame_Rate=60\nMonitor_Layout=0\n";
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {dir.file("missing.ini"), "no such file or directory"},
        {dir.file(""), "a folder"},
        {fifo, "not a regular file"},
    };
    for (const auto& c : cases) {
        const Tool_Run r = run_tool(dir, "settings --ini '" + c.path + "'");
        EXPECT_EQ(r.status, 0) << c.path;
        EXPECT_EQ(r.out, defaults) << c.path;
        EXPECT_EQ(r.err, "spirelle-tool: warning: cannot read " + c.path + " (" + c.why +
                             "); the defaults follow\n");
    }
}

// What every Linux editor writes: UTF-8 without a byte-order mark.
TEST(SettingsTool, AFileInUtf8ReadsAsUtf8) {
    Temp_Dir dir;
    // Both values differ from the defaults (300 and 0), so finding them in the output proves that
    // the keys were matched. 450 also lies within 200 to 500 and so calls for no warning.
    const std::string ini = dir.write("my.ini", "[Section]\nﾁｭｰﾌﾞの数=450\n背景色=255\n");
    const Tool_Run r = run_tool(dir, "settings --ini '" + ini + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Ring_Color(2)=255\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Tube_Count=450\n"), std::string::npos) << r.out;
}

// A file that holds none of the keys, but lines that look like settings:
// the defaults, after one line that says why.
TEST(SettingsTool, AFileWithoutTheKeysButWithSettingsLikeLinesGivesOneWarning) {
    Temp_Dir dir;
    const std::string tubes_cp932 = "\xc1\xad\xb0\xcc\xde\x82\xcc\x90\x94";
    const struct {
        const char* name;
        std::string file;
        // One recognised key is enough to silence the warning, as the last case shows.
        const char* warning; // a part of the line; nullptr: no warning
    } cases[] = {
        {"UTF-8 but for one byte", "[Section]\nﾁｭｰﾌﾞの数=450\n; \xff\n",
         "holds the settings' keys in UTF-8, but is not UTF-8 throughout"},
        {"code page 932 behind a UTF-8 mark",
         "\xef\xbb\xbf[Section]\r\n" + tubes_cp932 + "=450\r\n",
         "holds the settings' keys in code page 932, but reads as UTF-8"},
        {"another section", "[Settings]\r\n" + tubes_cp932 + "=450\r\n",
         "holds the settings' keys outside their section [Section]"},
        {"names of its own", "[Section]\nrings=450\nbackground=255\n",
         "holds 2 lines of the form name=value but none of the settings' keys"},
        {"full-width katakana", "[Section]\r\n\x83\x60\x83\x85\x81\x5b\x83\x75=450\r\n",
         "holds 1 line of the form name=value"},
        {"comments only", "; nothing here\n\n", nullptr},
        {"an empty file", "", nullptr},
        {"one key among others", "[Section]\nrings=1\n" + std::string("BGMﾘﾋﾟｰﾄ=3\n"), nullptr},
    };
    for (const auto& c : cases) {
        const std::string ini = dir.write("my.ini", c.file);
        const Tool_Run r = run_tool(dir, "settings --ini '" + ini + "'");
        EXPECT_EQ(r.status, 0) << c.name;
        if (!c.warning) {
            EXPECT_EQ(r.err, "") << c.name;
            // The checks below would pass the null warning to find, which needs a real string.
            continue;
        }
        EXPECT_EQ(r.err.rfind("spirelle-tool: warning: " + ini + " holds ", 0), 0u)
            << c.name << r.err;
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.name << ": " << r.err;
        // The first newline must be the last character. On empty text both sides would be npos and
        // agree; the prefix check above rules that out.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": one line";
        // Each file that earns a warning writes 450 somewhere, so 300 shows that the default was
        // kept.
        EXPECT_NE(r.out.find("Tube_Count=300\n"), std::string::npos) << c.name;
    }
}

TEST(SettingsTool, BadArgumentsGiveOneLineAndStatusTwo) {
    Temp_Dir dir;
    // A missing file alone would give status 0, so the repeated option is refused for the
    // repetition and not because a and b do not exist.
    for (const char* args : {"settings --ini", "settings --size 1x1", "settings extra",
                             "settings --ini a --ini b", "settings --ini ''"}) {
        const Tool_Run r = run_tool(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(r.err.rfind("spirelle-tool: ", 0), 0u) << args;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args;
    }
}

} // namespace
