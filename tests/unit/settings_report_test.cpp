/*
 * Checks the messages that explain a settings file to its user, comparing them word for word. One
 * function reports on a single value and gives an empty string when the value reads as written.
 * The other reports on a whole file and gives a list: a line for each such value, or a single line
 * when the file cannot be read or holds none of the keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "settings/settings_report.h"
#include "settings/settings_table.h"
#include "settings_temp_dir.h"

// The lines that tell a user how a settings file reads where it reads
// otherwise than it is written.
namespace spirelle {
namespace {

// "P" takes the place of the file's path, which begins each line.
std::string report_of(Setting id, const std::string& text) {
    return setting_value_report("P", static_cast<std::size_t>(id), text);
}

// The common end of the lines about colours. By this formula pure red is 255 and pure blue is 255
// * 65536 = 16711680, the reverse of the byte order in #RRGGBB.
constexpr const char* Colour_Form =
    "; a colour is the decimal number the Windows dialog writes, blue * 65536 + green * 256 + "
    "red (255 for red), not #RRGGBB";

// What follows a bad value depends on the setting. "25S" is not read as 25 but as 0, while a bad
// frame rate gives the default 60. A tube count of 900 is used as it is, but 40000 does not fit
// the key and gives 0. The colour 16777216 is used unchanged and yet shown as #000000, because its
// low 24 bits are all zero.
TEST(SettingsReport, EachValueReadOtherwiseThanWrittenGetsOneLine) {
    const struct {
        Setting id;
        const char* text;
        std::string line; // empty: it reads as written
    } cases[] = {
        {Setting::Wave_Len, "abc",
         "P: 色の波長=abc is no number, so it reads as 0; the dialog's range is 160 to 500"},
        {Setting::From, "25S",
         std::string("P: 色の範囲(F)=25S is no number, so it reads as 0 "
                     "(#000000)") +
             Colour_Form},
        {Setting::To, "#ff0000",
         std::string("P: 色の範囲(T)=#ff0000 is no number, so it reads as 0 (#000000)") +
             Colour_Form},
        {Setting::Background, "16777216",
         std::string("P: 背景色=16777216 lies outside the dialog's range 0 to 16777215; it is "
                     "used as 16777216 (#000000)") +
             Colour_Form},
        {Setting::Tube_Count, "900",
         "P: ﾁｭｰﾌﾞの数=900 lies outside the dialog's range 200 to 500; it is used as 900"},
        {Setting::Tube_Count, "40000",
         "P: ﾁｭｰﾌﾞの数=40000 lies beyond what the key holds, -32768 to 32767, so it reads as 0; "
         "the dialog's range is 200 to 500"},
        {Setting::Wave_Len, "300.5", "P: 色の波長=300.5 is rounded to 300"},
        {Setting::BGM_Kind, "1.9", "P: BGM区分=1.9 is rounded down to 1"},
        {Setting::Monitor_Layout, "1.9", "P: ﾓﾆﾀｰ=1.9 is rounded to 2"},
        {Setting::Monitor_Layout, "2.6",
         "P: ﾓﾆﾀｰ=2.6 is rounded to 3, outside the dialog's range 0 to 2, so the default 0 is "
         "used"},
        {Setting::Frame_Rate, "5000",
         "P: ﾌﾚｰﾑﾚｰﾄ=5000 lies outside its range 0 to 1000, so the default 60 is used"},
        {Setting::Frame_Rate, "fast",
         "P: ﾌﾚｰﾑﾚｰﾄ=fast is no number, so the default 60 is used; its range is 0 to 1000"},
        {Setting::BGM_Track, "x", "P: BGMﾘﾋﾟｰﾄ=x is no number, so it reads as 0"},
        // As written: the dialog's own form, other spellings of the same number,
        // the ends of the ranges, a text that is not a number.
        {Setting::Tube_Count, "300", ""},
        {Setting::From, "255", ""},
        {Setting::Wave_Len, "3e2", ""},
        {Setting::Twirl_Degree, "-10", ""},
        {Setting::Frame_Rate, "0", ""},
        {Setting::BGM_File, "nowhere.mp3", ""},
        {Setting::Wave_Len, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(report_of(c.id, c.text), c.line) << setting_key(c.id) << "=" << c.text;
}

TEST(SettingsReport, AFileGivesOneLineForEachValueOrOneForWhyItCannotBeRead) {
    Temp_Dir dir;
    // Nothing ever writes to this FIFO, so a report that tried to read it would hang.
    const std::string fifo = dir.file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = dir.file("missing.ini");
    // A missing file is normal where it is only one of several places to look, so the caller
    // chooses whether it is mentioned.
    EXPECT_TRUE(settings_file_report(missing, Missing_File::Silent).empty());
    EXPECT_EQ(settings_file_report(missing, Missing_File::Said),
              std::vector<std::string>{"cannot read " + missing +
                                       " (no such file or directory); the defaults follow"});
    // Silent covers a missing file alone; a path that exists but cannot be read as a file is
    // reported either way.
    for (const auto& [path, why] :
         {std::pair{dir.file(""), "a folder"}, std::pair{fifo, "not a regular file"}})
        for (const Missing_File m : {Missing_File::Silent, Missing_File::Said})
            EXPECT_EQ(settings_file_report(path, m),
                      std::vector<std::string>{"cannot read " + path + " (" + why +
                                               "); the defaults follow"});

    // The keys are plain UTF-8 here and the lines end in LF alone; both are accepted. The wave
    // length of 255 lies within 160 to 500 and gets no line.
    const std::string ini = dir.write("a.ini", "[Section]\nﾁｭｰﾌﾞの数=900\n色の波長=255\n"
                                               "背景色=#102030\n");
    const auto lines = settings_file_report(ini, Missing_File::Silent);
    ASSERT_EQ(lines.size(), 2u);
    // The lines do not follow the file's order: the background is written last but reported first.
    // rfind with position 0 tests for a prefix, as the rest of the wording is checked above.
    EXPECT_EQ(lines[0].rfind(ini + ": 背景色=#102030 is no number", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind(ini + ": ﾁｭｰﾌﾞの数=900 lies outside", 0), 0u) << lines[1];

    // A file that holds none of the keys gets its one line, not a line a key.
    const std::string other = dir.write("b.ini", "[Section]\nrings=900\n");
    const auto other_lines = settings_file_report(other, Missing_File::Silent);
    ASSERT_EQ(other_lines.size(), 1u);
    EXPECT_NE(other_lines[0].find("none of the settings' keys"), std::string::npos);
}

} // namespace
} // namespace spirelle
