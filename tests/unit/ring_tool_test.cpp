/*
 * Runs the tool's trace and render commands through run_tool and checks the exit status, the
 * printed text and the picture file. Each test writes its settings into the fixture's directory,
 * passes that path with --ini, and then reads the output back as lines or bytes. The statuses
 * looked for are 0 for success, 1 for a picture that cannot be written and 2 for refused
 * arguments.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "seams/codepage.h"
#include "unit/settings_temp_dir.h"
#include "unit/tool_run.h"

// spirelle-tool render and trace, run as the scripts run them.
namespace {

// A final newline adds no empty entry: "a\nb\n" gives two lines. Blank lines in between are kept,
// so they would show up in a count.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// gtest builds a new fixture for each test, so the tests do not share a dir member.
class RingTool : public ::testing::Test {
  protected:
    Temp_Dir dir;
    // Default colours (white to black on black), Wave_Len 255.
    std::string ini(const std::string& utf8_body) {
        // The section header is added here, so a body holds only key lines ending in CRLF. Every
        // call uses the same file name: a test that needs two settings runs the tool on the first
        // before asking for the second.
        return dir.write("Spirelle.ini",
                         spirelle::codepage::utf8_to_cp932("[Section]\r\n" + utf8_body).value());
    }
    Tool_Run tool(const std::string& arguments) const { return run_tool(dir, arguments); }
};

TEST_F(RingTool, TracePrintsOneLinePerCircleInDrawingOrder) {
    const std::string path = ini("ﾁｭｰﾌﾞの数=3\r\n");
    const Tool_Run run = tool("trace --ini " + path + " --size 1920x1080 --frames 4");
    ASSERT_EQ(run.status, 0);
    const auto got = lines(run.out);
    // Three tubes in each of four frames make 12 lines. The assertion ends the test here if they
    // are missing, since got[0] is read next.
    ASSERT_EQ(got.size(), 12u);
    // The first ring of the first frame, worked by hand from the generator's
    // first three draws.
    EXPECT_EQ(got[0], "1 1 905 528 8.16873837 9737364");
    // regex_match must match the whole line, so extra text at either end fails. The third to fifth
    // numbers may have a fraction or an exponent.
    const std::regex shape(R"((\d+) (\d+) (-?[0-9.e+-]+) (-?[0-9.e+-]+) ([0-9.e+-]+) (\d+))");
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The match points into got[i], which has to outlive it.
        std::smatch m;
        ASSERT_TRUE(std::regex_match(got[i], m, shape)) << got[i];
        // The frame number changes slowest: for i = 7, 7 / 3 + 1 is frame 3 and 7 % 3 + 1 is
        // circle 2.
        EXPECT_EQ(std::stoi(m[1]), static_cast<int>(i / 3) + 1) << got[i];
        EXPECT_EQ(std::stoi(m[2]), static_cast<int>(i % 3) + 1) << got[i];
    }
}

TEST_F(RingTool, TraceOfNoFramesOrNoTubesPrintsNothing) {
    EXPECT_EQ(tool("trace --ini " + ini("ﾁｭｰﾌﾞの数=3\r\n") + " --size 800x600 --frames 0").out, "");
    const Tool_Run none =
        tool("trace --ini " + ini("ﾁｭｰﾌﾞの数=0\r\n") + " --size 800x600 --frames 5");
    // Refused arguments print nothing either, so the status is what shows that zero tubes is a
    // valid setting.
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
}

TEST_F(RingTool, RenderWritesAnRgbPngOfTheGivenSize) {
    const std::string path = ini("ﾁｭｰﾌﾞの数=50\r\n背景色=255\r\n");
    const std::string png = dir.file("out.png");
    // Width and height differ, so a swap of the two would show in the header.
    ASSERT_EQ(tool("render --ini " + path + " --size 301x157 --frames 20 --out " + png).status, 0);
    const std::string bytes = Temp_Dir::read(png);
    // The 8-byte signature and the 25-byte IHDR chunk take 33 bytes, and the fixed offsets below
    // all lie within them.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    // PNG stores its integers with the high byte first. Each char goes through uint8_t because a
    // signed char of 0x80 or more would spread its sign over the upper bits. Width 301 is the
    // bytes 0, 0, 1, 45: 256 + 45.
    const auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(bytes[at])) << 24) |
               (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) |
               std::uint32_t(std::uint8_t(bytes[at + 3]));
    };
    EXPECT_EQ(be32(16), 301u);
    EXPECT_EQ(be32(20), 157u);
    EXPECT_EQ(bytes[24], 8); // bits per sample
    EXPECT_EQ(bytes[25], 2); // RGB
}

// --also fields take their turns of the one generator after the first, as the
// saver's other monitors do: the first field's picture is another one, and the
// same again on every run.
TEST_F(RingTool, RenderWithFurtherFieldsDrawsTheFirstAfterTheirTurns) {
    const std::string path = ini("ﾁｭｰﾌﾞの数=50\r\n");
    const auto picture = [&](const std::string& also, const char* name) {
        const std::string png = dir.file(name);
        // ASSERT_EQ cannot be used in a lambda that returns a value, so a failed run is recorded
        // and the read still follows.
        EXPECT_EQ(
            tool("render --ini " + path + " --size 160x90" + also + " --frames 30 --out " + png)
                .status,
            0)
            << also;
        return Temp_Dir::read(png);
    };
    const std::string alone = picture("", "alone.png");
    const std::string with_two = picture(" --also 120x80 --also 90x160", "two.png");
    EXPECT_NE(with_two, alone);
    EXPECT_EQ(picture(" --also 120x80 --also 90x160", "again.png"), with_two);
    // The same two sizes in the other order use up the draws differently before the first field's
    // next turn.
    EXPECT_NE(picture(" --also 90x160 --also 120x80", "other-order.png"), with_two);
    // --field 1 is the first field; --field 2 the first --also's, another picture; a
    // seed of 0 is the fixed start and any other another start.
    EXPECT_EQ(picture(" --also 120x80 --also 90x160 --field 1", "field-1.png"), with_two);
    const std::string second = picture(" --also 120x80 --also 90x160 --field 2", "field-2.png");
    EXPECT_NE(second, with_two);
    EXPECT_EQ(picture(" --seed 0", "seed-0.png"), alone);
    EXPECT_NE(picture(" --seed 1", "seed-1.png"), alone);
}

TEST_F(RingTool, RenderReportsAFileItCannotWrite) {
    // The arguments themselves are valid and only the writing fails, hence 1 and not the 2 of a
    // refused command line.
    const Tool_Run run = tool("render --ini " + ini("") + " --size 64x64 --frames 1 --out " +
                              dir.file("no/such/dir/x.png"));
    EXPECT_EQ(run.status, 1);
}

TEST_F(RingTool, BadArgumentsAreRefusedWithStatusTwoAndNoOutput) {
    const std::string path = ini("");
    // The loop adds --ini to each case, so a missing --ini is never the reason for a refusal. In
    // the case ending in --out, the word after it is then --ini. With one --also there are two
    // fields, which puts --field 3 just out of range.
    const char* cases[] = {
        "trace",
        "trace --size 800x600",
        "trace --frames 3",
        "trace --size 0x600 --frames 3",
        "trace --size 800x --frames 3",
        "trace --size 800*600 --frames 3",
        "trace --size 40000x600 --frames 3",
        "trace --size 800x600 --frames -1",
        "trace --size 800x600 --frames 2x",
        "trace --size 800x600 --frames 3 --frames 4",
        "trace --size 800x600 --frames 3 --out x.png",
        "trace --size 800x600 --frames 3 --bogus",
        "render --size 800x600 --frames 3",
        "render --size 800x600 --frames 3 --out",
        "render --size 32767x32767 --frames 1 --out big.png",
        "render --size 800x600 --also 0x600 --frames 3 --out x.png",
        "render --size 800x600 --also 800 --frames 3 --out x.png",
        "render --size 10000x10000 --also 10000x4000 --frames 1 --out big.png",
        "trace --size 800x600 --also 100x100 --frames 3",
        "render --size 800x600 --also 100x100 --field 3 --frames 3 --out x.png",
        "render --size 800x600 --field 0 --frames 3 --out x.png",
        "render --size 800x600 --seed -1 --frames 3 --out x.png",
        "trace --size 800x600 --seed 1 --frames 3",
    };
    for (const char* c : cases) {
        const Tool_Run run = tool(std::string(c) + " --ini " + path);
        EXPECT_EQ(run.status, 2) << c;
        EXPECT_EQ(run.out, "") << c;
    }
}

} // namespace
