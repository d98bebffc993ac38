/*
 * Checks how a settings file becomes a Settings record, mostly by writing an INI file into a
 * temporary folder, loading it and comparing the whole record with an expected one. Text bodies
 * are written in UTF-8 and stored in code page 932 before loading. The tests cover conversion and
 * rounding, values out of range, the choice between the two possible files, paths that are no
 * regular file, the size limit and the round trip through the table's writes. The last test calls
 * the file check behind the music path directly.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <ostream>
#include <string>

#include "seams/codepage.h"
#include "seams/files.h"
#include "settings/settings.h"
#include "settings/settings_table.h"
#include "settings_temp_dir.h"

namespace spirelle {

// GoogleTest finds this by the argument's namespace, so it has to stand in spirelle itself and not
// in the unnamed namespace below.
void PrintTo(const Settings& s, std::ostream* os) {
    *os << "{" << s.Ring_Color[0] << ", " << s.Ring_Color[1] << ", " << s.Ring_Color[2] << ", wave "
        << s.Wave_Len << ", tubes " << s.Tube_Count << ", twirl " << s.Twirl_Degree << ", auto "
        << s.Twirl_Auto << ", kind " << s.BGM_Kind << ", track " << s.BGM_Track << ", file '"
        << s.BGM_File << "', rate " << s.Frame_Rate << "}";
}

namespace {

// Monitor_Layout is no parameter and keeps the value a fresh Settings has; the frame rate is 60
// unless a test names another.
Settings record(std::int32_t from, std::int32_t to, std::int32_t back, std::int16_t wave,
                std::int16_t tubes, double twirl, std::int16_t twirl_auto, std::int16_t kind,
                std::int16_t track, std::string file, std::int16_t rate = 60) {
    Settings s;
    s.Ring_Color[0] = from;
    s.Ring_Color[1] = to;
    s.Ring_Color[2] = back;
    s.Wave_Len = wave;
    s.Tube_Count = tubes;
    s.Twirl_Degree = twirl;
    s.Twirl_Auto = twirl_auto;
    s.BGM_Kind = kind;
    s.BGM_Track = track;
    s.BGM_File = std::move(file);
    s.Frame_Rate = rate;
    return s;
}

// Spelled out by hand, so that comparing default_settings() with it is a real check on the table.
const Settings Defaults = record(16777215, 0, 0, 255, 300, 0.0, 1, 0, 0, "");

// The INI text in UTF-8, stored in code page 932 as the saver's file is.
std::string cp932(const std::string& utf8) { return codepage::utf8_to_cp932(utf8).value(); }

class LoadSettings : public ::testing::Test {
  protected:
    Temp_Dir dir;
    // The body follows the section header directly, so it can hold plain key lines or open another
    // section of its own. The empty second path means there is no per-user file.
    Settings load_text(const std::string& utf8_body) {
        return Load_Settings({dir.write("Spirelle.ini", cp932("[Section]\r\n" + utf8_body)), {}});
    }
};

// Neither a missing file nor a missing folder is an error.
TEST_F(LoadSettings, MissingFileGivesTheDefaults) {
    EXPECT_EQ(Load_Settings({dir.file("Spirelle.ini"), {}}), Defaults);
    EXPECT_EQ(Load_Settings({dir.file("no-folder/Spirelle.ini"), dir.file("nor-here.ini")}),
              Defaults);
    EXPECT_EQ(default_settings(), Defaults); // the table's, which the tests take
}

// The key names exactly as the file holds them, byte for byte.
TEST_F(LoadSettings, ReadsEveryKeyByItsCodePage932Bytes) {
    // The file has to exist, since a kind of 2 without its music file would load as 0.
    const std::string music = dir.write("music.mp3", "ID3");
    // The keys are given as bytes and do not pass through cp932(), so an error in that conversion
    // cannot cancel itself out here. The blanks after the equals signs must be dropped.
    const std::string file = "[Section]\r\n"
                             "\x90\x46\x82\xCC\x94\xCD\x88\xCD\x28\x46\x29= 255\r\n"
                             "\x90\x46\x82\xCC\x94\xCD\x88\xCD\x28\x54\x29= 65280\r\n"
                             "\x90\x46\x82\xCC\x94\x67\x92\xB7= 400\r\n"
                             "\xC1\xAD\xB0\xCC\xDE\x82\xCC\x90\x94= 250\r\n"
                             "\x89\x51\x8A\xAA\x82\xAB\x93\x78=-7\r\n"
                             "\x89\x51\x8A\xAA\x82\xAB\xB5\xB0\xC4= 0\r\n"
                             "\x94\x77\x8C\x69\x90\x46= 16711680\r\n"
                             "\x42\x47\x4D\x8B\xE6\x95\xAA= 2\r\n"
                             "\x42\x47\x4D\xD8\xCB\xDF\xB0\xC4= 5\r\n"
                             "\x42\x47\x4D\xCC\xA7\xB2\xD9=" +
                             music +
                             "\r\n"
                             "\xCC\xDA\xB0\xD1\xDA\xB0\xC4= 30\r\n";
    // Values are matched by key, not by position: 16711680 is the seventh line of the file but the
    // third colour of the record.
    EXPECT_EQ(Load_Settings({dir.write("Spirelle.ini", file), {}}),
              record(255, 65280, 16711680, 400, 250, -7.0, 0, 2, 5, music, 30));
}

// An empty value and an unreadable one differ: an empty first colour gives 16777215, while "white"
// gives 0. 40000 does not fit in 16 bits and gives 0, for the twirl too, although its field is a
// double. Ties go to the even neighbour, so 2.5 gives 2, 300.5 gives 300 and 3.5 gives 4; the
// music keys cut 1.9 to 1 and 7.99 to 7.
TEST_F(LoadSettings, TableOfValues) {
    const struct {
        const char* name;
        std::string body;
        Settings expected;
    } cases[] = {
        {"empty values take the defaults",
         "色の範囲(F)=\r\n色の範囲(T)=\r\n背景色=  "
         "\r\n色の波長=\r\nﾁｭｰﾌﾞの数=\r\n渦巻き度=\r\n渦巻きｵｰﾄ=\r\nBGM区分=\r\nBGMﾘﾋﾟｰﾄ="
         "\r\nBGMﾌｧｲﾙ=\r\nﾌﾚｰﾑﾚｰﾄ=\r\n",
         Defaults},
        {"failed conversions leave 0, not the default",
         "色の範囲(F)=white\r\n色の波長=abc\r\nﾁｭｰﾌﾞの数=40000\r\n渦巻き度=40000\r\n渦巻きｵｰﾄ="
         "yes\r\nBGM区分=1e9\r\nBGMﾘﾋﾟｰﾄ=x\r\n",
         record(0, 0, 0, 0, 0, 0.0, 0, 0, 0, "")},
        {"whole numbers round ties to even, the music keys round down",
         "色の波長=2.5\r\nﾁｭｰﾌﾞの数=300.5\r\n渦巻き度=2.7\r\n渦巻きｵｰﾄ=3.5\r\nBGM区分=1."
         "9\r\nBGMﾘﾋﾟｰﾄ=7.99\r\n",
         record(16777215, 0, 0, 2, 300, 3.0, 4, 1, 7, "")},
        {"values outside the dialog's ranges are taken as they are",
         "色の範囲(F)=-1\r\n色の波長=-32768\r\nﾁｭｰﾌﾞの数=5000\r\n渦巻き度=-300\r\nBGM区分=9\r\n",
         record(-1, 0, 0, -32768, 5000, -300.0, 1, 9, 0, "")},
        {"keys match without regard to ASCII case, blanks and quotes dropped",
         "bgm区分 = 1 \r\n色の範囲(t)=\"255\"\r\n",
         record(16777215, 255, 0, 255, 300, 0.0, 1, 1, 0, "")},
        {"full-width katakana keys are other keys", "チューブの数=5\r\nBGMリピート=3\r\n",
         Defaults},
        {"a kind of 1 stays when the music file is gone",
         "BGM区分=1\r\nBGMﾌｧｲﾙ=/no/such/file.mp3\r\n",
         record(16777215, 0, 0, 255, 300, 0.0, 1, 1, 0, "")},
        {"a kind of 2 falls back to none when the music file is gone",
         "BGM区分=2\r\nBGMﾌｧｲﾙ=/no/such/file.mp3\r\n", Defaults},
        {"a kind of 2 falls back to none without a music file", "BGM区分=2\r\n", Defaults},
        {"keys of other sections are not read", "[Other]\r\nﾁｭｰﾌﾞの数=5\r\n", Defaults},
    };
    // A music path whose file is gone loads as an empty string for both kinds; only the kind
    // differs, as 1 stays and 2 becomes 0.
    for (const auto& c : cases)
        EXPECT_EQ(load_text(c.body), c.expected) << c.name;
}

// Unlike the other numbers, a rate that is unreadable or out of range gives the default 60, not 0
// or the value itself. Rounding comes before the range check: 0.4 becomes 0, which is kept.
TEST_F(LoadSettings, FrameRateKeepsZeroAndOneToAThousand) {
    const struct {
        const char* text;
        std::int16_t rate;
    } cases[] = {{nullptr, 60}, {"", 60},    {"0", 0},     {" 1", 1},  {"1000", 1000}, {"1001", 60},
                 {"-1", 60},    {"abc", 60}, {"30.5", 30}, {"0.4", 0}, {"99999", 60}};
    for (const auto& c : cases) {
        // A null text leaves the key out altogether, while "" writes the key with nothing after
        // it.
        const std::string body = c.text ? std::string("ﾌﾚｰﾑﾚｰﾄ=") + c.text + "\r\n" : "";
        EXPECT_EQ(load_text(body).Frame_Rate, c.rate) << (c.text ? c.text : "(missing)");
    }
}

// The value is rounded before it is checked, so 1.6 counts as 2 and is kept.
TEST_F(LoadSettings, MonitorLayoutIsZeroToTwoElseEveryMonitor) {
    const struct {
        const char* text;
        std::int16_t layout;
    } cases[] = {{nullptr, 0}, {"", 0},   {"0", 0},   {"1", 1},     {" 2", 2},
                 {"3", 0},     {"-1", 0}, {"abc", 0}, {"99999", 0}, {"1.6", 2}};
    for (const auto& c : cases) {
        const std::string body = c.text ? std::string("ﾓﾆﾀｰ=") + c.text + "\r\n" : "";
        EXPECT_EQ(load_text(body).Monitor_Layout, c.layout) << (c.text ? c.text : "(missing)");
    }
}

// Of two trailing backslashes one remains after the drop, no such file is found, and the kind of 2
// falls back to none along with the path.
TEST_F(LoadSettings, MusicPathWithTrailingBackslashIsTestedWithoutItAndKeptWithIt) {
    const std::string music = dir.write("song.wav", "RIFF");
    EXPECT_EQ(load_text("BGM区分=2\r\nBGMﾌｧｲﾙ=" + music + "\\\r\n").BGM_File, music + "\\");
    // One backslash only is dropped.
    EXPECT_EQ(load_text("BGM区分=2\r\nBGMﾌｧｲﾙ=" + music + "\\\\\r\n"), Defaults);
}

// The path is stored in code page 932 but the file on disk has a UTF-8 name. The kind staying at 2
// shows that the file was looked up under the converted name.
TEST_F(LoadSettings, MusicPathInJapaneseComesBackInUtf8) {
    const std::string music = dir.write("曲.mp3", "ID3");
    const Settings s = load_text("BGM区分=2\r\nBGMﾌｧｲﾙ=" + music + "\r\n");
    EXPECT_EQ(s.BGM_File, music);
    EXPECT_EQ(s.BGM_Kind, 2);
}

// The choice is made anew at each load: the same pair of paths gives 201 until the per-user file
// appears, and 202 after that.
TEST_F(LoadSettings, PerUserFileIsReadFirstWhenItExists) {
    const std::string beside = dir.write("Spirelle.ini", cp932("[Section]\r\nﾁｭｰﾌﾞの数=201\r\n"));
    const std::string per_user = dir.file("user.ini");
    EXPECT_EQ(Load_Settings({beside, per_user}).Tube_Count, 201);
    dir.write("user.ini", cp932("[Section]\r\nﾁｭｰﾌﾞの数=202\r\n"));
    EXPECT_EQ(Load_Settings({beside, per_user}).Tube_Count, 202);
}

// Runs f, which may wait on the FIFO; when it is still waiting after a few
// seconds the test fails, and a writer that comes and goes lets it finish.
template <typename F> auto bounded(F f, const std::string& fifo) {
    // Runs on a thread of its own, so that a blocked open cannot hang the test itself.
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "waits on the FIFO " << fifo;
        // O_NONBLOCK makes this open fail at once when no reader is waiting, where a plain open
        // would block in its turn. If a reader is waiting, the open releases it and the close
        // gives it end of file.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    // Waits for the thread to finish, so what f captured by reference stays alive as long as f
    // needs it.
    return done.get();
}

// A FIFO without a writer would block a plain open for reading, and /dev/zero never comes to an
// end, so the kind of file has to be found out before any read.
TEST_F(LoadSettings, WhatIsNoRegularFileReadsAsMissingWithoutWaiting) {
    const std::string fifo = dir.file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string settings = cp932("[Section]\r\nﾁｭｰﾌﾞの数=222\r\n");
    const std::string beside = dir.write("Spirelle.ini", settings);
    Settings tubes_222 = Defaults;
    tubes_222.Tube_Count = 222;
    const struct {
        const char* name;
        // The file beside the program comes first and the per-user file second. A per-user path
        // that is no regular file counts as missing, so the first one is read.
        Ini_Location where;
        Settings expected;
    } cases[] = {
        {"a FIFO", {fifo, {}}, Defaults},
        {"a folder", {dir.file(""), {}}, Defaults},
        {"a device", {"/dev/zero", {}}, Defaults},
        {"a per-user FIFO: the file beside the program is read", {beside, fifo}, tubes_222},
        {"a per-user folder", {beside, dir.file("")}, tubes_222},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bounded([&] { return Load_Settings(c.where); }, fifo), c.expected) << c.name;

    // A music path naming a FIFO is no music file.
    const Settings s =
        bounded([&] { return load_text("BGM区分=2\r\nBGMﾌｧｲﾙ=" + fifo + "\r\n"); }, fifo);
    EXPECT_EQ(s, Defaults);
}

TEST_F(LoadSettings, AFileLargerThan64MBReadsAsMissing) {
    const std::string settings = cp932("[Section]\r\nﾁｭｰﾌﾞの数=222\r\n");
    const std::string path = dir.write("Spirelle.ini", settings);
    // Sparse: the rest of the file reads as NUL bytes.
    std::filesystem::resize_file(path, files::Max_Read_Size);
    // The limit itself is still allowed, and the NUL bytes after the text do not disturb the key
    // before them.
    EXPECT_EQ(Load_Settings({path, {}}).Tube_Count, 222);
    // One byte more and the whole file is ignored, even though its settings stand at the very
    // start.
    std::filesystem::resize_file(path, files::Max_Read_Size + 1);
    EXPECT_EQ(Load_Settings({path, {}}), Defaults);
    EXPECT_EQ(files::unreadable_reason(path), "larger than 64 MB");
}

// The writes the table makes of a record load back as that record, at the
// ends of every range and beyond them; the frame rate is never written, so a
// file that held one keeps it.
TEST_F(LoadSettings, TheTablesWritesLoadBackAsTheRecord) {
    const std::string music = dir.write("曲.wav", "RIFF");
    // The record with kind 2 needs the real music file, or it would load back with kind 0. The
    // rates 25, 0 and 1000 all lie in the accepted range, since any other would load as 60. The
    // lowest 32-bit value is written as a subtraction because 2147483648 does not fit in an int.
    const Settings cases[] = {
        Defaults,
        record(0, 0xFFFFFF, 0x123456, 160, 200, -10.0, 0, 2, 30, music, 25),
        record(-1, 0x7FFFFFFF, -2147483647 - 1, 500, 500, 10.0, 1, 1, -32768, "", 0),
        record(1, 2, 3, 32767, -32768, 32767.0, 7, -3, 32767, "", 1000),
    };
    for (const Settings& c : cases) {
        // The file starts with the rate alone. As the writes leave that key out, the rate can only
        // load back if saving keeps lines it does not know about.
        const std::string path = dir.write(
            "Spirelle.ini", cp932("[Section]\r\nﾌﾚｰﾑﾚｰﾄ=" + std::to_string(c.Frame_Rate) + "\r\n"));
        const Ini_Writes writes = settings_writes(c);
        ASSERT_EQ(writes.size(), std::size(Save_Order));
        ASSERT_EQ(Save_Sequence({path, {}}, writes), path);
        EXPECT_EQ(Load_Settings({path, {}}), c);
    }
}

// An empty file counts as existing. A lone backslash is an empty path after the drop, and the
// caller's own string keeps its backslash.
TEST(FileExists, DropsOneTrailingBackslashAndNeedsAReadableFile) {
    Temp_Dir dir;
    const std::string f = dir.write("a.mp3", "");
    std::string caller = f + "\\";
    EXPECT_TRUE(File_Exists(caller));
    EXPECT_EQ(caller, f + "\\");
    EXPECT_TRUE(File_Exists(f));
    EXPECT_FALSE(File_Exists(f + "\\\\"));
    EXPECT_FALSE(File_Exists(dir.file("missing.mp3")));
    EXPECT_FALSE(File_Exists(dir.file(""))); // a folder is not a file
    EXPECT_FALSE(File_Exists(""));
    EXPECT_FALSE(File_Exists("\\"));
}

} // namespace
} // namespace spirelle
