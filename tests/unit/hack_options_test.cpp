/*
 * Command line arguments go through two stages here. parse_hack_options turns them into
 * Hack_Options or a one-line error, and apply_hack_options lays the options that were given over
 * the loaded Settings, asking a callback for colours given by name. An option that was not given
 * stays empty, so the setting below it survives. The smaller tests cover window ids, hexadecimal
 * colours, the settings path and the frame period.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "saver/hack_options.h"

namespace spirelle {
namespace {

using Args = std::vector<std::string>;

// An unexpected error is reported with EXPECT, since the ASSERT macros cannot be used in a
// function that returns a value. The options come back either way.
Hack_Options parsed(const Args& args) {
    const Hack_Parse p = parse_hack_options(args);
    EXPECT_EQ(p.error, "") << "for " << (args.empty() ? "" : args[0]);
    return p.options;
}

TEST(HackOptions, NoArgumentsGiveTheOwnWindowAtItsDefaultSize) {
    const Hack_Options o = parsed({});
    EXPECT_EQ(o.target, Hack_Target::Own_Window);
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 720);
    EXPECT_EQ(o.frames, -1);
    // Options not given must be empty and not zero, because a delay of 0 and no delay at all lead
    // to different frame periods.
    EXPECT_FALSE(o.show_fps || o.help || o.delay_us || o.tubes || o.from);
}

// When an option is repeated or contradicted, the last one wins: --tubes 200 then 300 gives 300. A
// value after a blank may start with a dash, so "--twirl", "-10" is an option and its number, not
// two options.
TEST(HackOptions, EveryOptionTakesOneDashOrTwoAndAValueBesideItOrAfterAnEqualsSign) {
    struct Case {
        Args args;
        std::function<bool(const Hack_Options&)> holds;
    };
    const Case cases[] = {
        {{"-root"}, [](auto& o) { return o.target == Hack_Target::Root; }},
        {{"--root", "--window"}, [](auto& o) { return o.target == Hack_Target::Own_Window; }},
        {{"--window-id", "0x1a00007"},
         [](auto& o) { return o.target == Hack_Target::Window_Id && o.window_id == 0x1a00007u; }},
        {{"-window-id=4194311"}, [](auto& o) { return o.window_id == 4194311u; }},
        {{"--geometry", "640x480"}, [](auto& o) { return o.width == 640 && o.height == 480; }},
        {{"--frames=0"}, [](auto& o) { return o.frames == 0; }},
        {{"-fps"}, [](auto& o) { return o.show_fps; }},
        {{"-h"}, [](auto& o) { return o.help; }},
        {{"--delay", "0"}, [](auto& o) { return o.delay_us == 0; }},
        {{"--delay", "1000000"}, [](auto& o) { return o.delay_us == 1'000'000; }},
        {{"-tubes", "500", "--wavelength=160", "--twirl", "-10"},
         [](auto& o) { return o.tubes == 500 && o.wavelength == 160 && o.twirl == -10; }},
        {{"--no-auto-twirl"}, [](auto& o) { return o.auto_twirl == false; }},
        {{"--no-auto-twirl", "--auto-twirl"}, [](auto& o) { return o.auto_twirl == true; }},
        {{"--tubes", "200", "--tubes", "300"}, [](auto& o) { return o.tubes == 300; }},
        {{"--from", "#FF8000", "--to", "navy blue", "--background=#000000"},
         [](auto& o) {
             // Colours are kept as text at this stage. A name such as "navy blue" is passed on
             // unchecked and is looked up only when the options are applied.
             return o.from == "#FF8000" && o.to == "navy blue" && o.background == "#000000";
         }},
    };
    for (const Case& c : cases) {
        const Hack_Parse p = parse_hack_options(c.args);
        EXPECT_EQ(p.error, "") << c.args[0];
        EXPECT_TRUE(c.holds(p.options)) << c.args[0];
    }
}

// Numbers are tried just outside their limits, such as 199 and 501 for a range of 200 to 500. A
// colour that starts with # must have six digits and fails here, while an unknown name gets
// through the parser and fails in apply_hack_options.
TEST(HackOptions, ABadOptionOrValueIsOneLineNamingIt) {
    const struct {
        Args args;
        std::string message;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus' (--help lists them)"},
        {{"-"}, "unknown option '-' (--help lists them)"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--tubes"}, "--tubes needs a value"},
        {{"--fps=1"}, "--fps takes no value"},
        {{"--tubes", "199"}, "--tubes must be a whole number from 200 to 500, not '199'"},
        {{"--tubes", "501"}, "--tubes must be a whole number from 200 to 500, not '501'"},
        {{"--wavelength", "159"}, "--wavelength must be a whole number from 160 to 500, not '159'"},
        {{"--twirl", "11"}, "--twirl must be a whole number from -10 to 10, not '11'"},
        {{"--twirl", "1.5"}, "--twirl must be a whole number from -10 to 10, not '1.5'"},
        {{"--delay", "-1"}, "--delay must be a whole number from 0 to 1000000, not '-1'"},
        {{"--frames", "100000001"},
         "--frames must be a whole number from 0 to 100000000, not '100000001'"},
        {{"--geometry", "0x720"}, "--geometry must be WxH, each 1 to 32767 pixels, not '0x720'"},
        {{"--geometry", "640"}, "--geometry must be WxH, each 1 to 32767 pixels, not '640'"},
        {{"--window-id", "0"}, "--window-id must be a window id (0x... or decimal), not '0'"},
        {{"--from", "#12345"}, "--from must be #RRGGBB or a colour name, not '#12345'"},
        {{"--background="}, "--background must be #RRGGBB or a colour name, not ''"},
    };
    for (const auto& c : cases) {
        const Hack_Parse p = parse_hack_options(c.args);
        EXPECT_EQ(p.error, c.message) << c.args[0];
        EXPECT_EQ(p.error.find('\n'), std::string::npos);
    }
}

// The largest id accepted is 0xFFFFFFFF; one more, 0x100000000 or 4294967296, is refused and not
// wrapped to 0. Zero, signs, blanks and trailing letters are refused as well.
TEST(HackOptions, WindowIdsAreHexadecimalOrDecimalWithin32Bits) {
    EXPECT_EQ(parse_window_id("0x1A00007"), 0x1A00007u);
    EXPECT_EQ(parse_window_id("0XFFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(parse_window_id("27262983"), 27262983u);
    for (const char* bad :
         {"", "0x", "0", "0x100000000", "4294967296", "12ab", "-5", " 12", "0x-1"})
        EXPECT_EQ(parse_window_id(bad), std::nullopt) << bad;
}

// Red moves from the front to the lowest byte, the order that Settings uses: FF 80 01 becomes
// 0x0180FF. Digits may be in either case.
TEST(HackOptions, HexColoursBecomeBlueGreenRed) {
    EXPECT_EQ(parse_hex_colour("#FF8001"), 0x0180FFu);
    EXPECT_EQ(parse_hex_colour("#00ff00"), 0x00FF00u);
    for (const char* bad : {"FF8001", "#FF800", "#FF80011", "#GG0000", "#"})
        EXPECT_EQ(parse_hex_colour(bad), std::nullopt) << bad;
}

// Only an absolute path counts. A relative or empty first folder falls back to the home folder,
// and if that is not absolute either the result is an empty path. A slash at the end of either
// folder is not doubled.
TEST(HackOptions, SettingsLiveInTheXdgConfigFolderElseBelowHome) {
    const struct {
        const char *xdg, *home, *path;
    } cases[] = {
        {"/x/cfg", "/home/a", "/x/cfg/spirelle/Spirelle.ini"},
        {"/x/cfg/", "/home/a", "/x/cfg/spirelle/Spirelle.ini"},
        {"", "/home/a", "/home/a/.config/spirelle/Spirelle.ini"},
        {"relative/cfg", "/home/a/", "/home/a/.config/spirelle/Spirelle.ini"},
        {"", "", ""},
        {"", "not/absolute", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hack_settings_path(c.xdg, c.home), c.path) << c.xdg << " " << c.home;
}

// Values the tests override or expect to survive are set to something other than zero, so that a
// field wrongly cleared would show.
Settings loaded_defaults() {
    Settings s;
    s.Ring_Color[0] = 0xFFFFFF;
    s.Wave_Len = 255;
    s.Tube_Count = 300;
    s.Twirl_Auto = 1;
    s.Frame_Rate = 60;
    return s;
}

TEST(HackOptions, OptionsOverrideTheSettingsOneToOne) {
    Settings s = loaded_defaults();
    const Hack_Options o =
        parsed({"--tubes", "450", "--wavelength", "400", "--twirl", "-3", "--no-auto-twirl",
                "--from", "#102030", "--to", "navy", "--background", "#FFFFFF"});
    std::vector<std::string> asked;
    // The lookup notes each name it is asked for, which lets the test prove that only "navy"
    // needed it.
    const std::string error = apply_hack_options(s, o, [&](const std::string& name) {
        asked.push_back(name);
        return std::optional<Colour>(0x800000);
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(asked, std::vector<std::string>{"navy"}); // #RRGGBB needs no display
    EXPECT_EQ(s.Tube_Count, 450);
    EXPECT_EQ(s.Wave_Len, 400);
    EXPECT_EQ(s.Twirl_Degree, -3.0);
    EXPECT_EQ(s.Twirl_Auto, 0);
    EXPECT_EQ(s.Ring_Color[0], 0x302010);
    EXPECT_EQ(s.Ring_Color[1], 0x800000);
    EXPECT_EQ(s.Ring_Color[2], 0xFFFFFF);
    EXPECT_EQ(s.Frame_Rate, 60);

    Settings untouched = loaded_defaults();
    // No colour is given, so the lookup is never needed and may be null.
    EXPECT_EQ(apply_hack_options(untouched, parsed({"--fps"}), nullptr), "");
    EXPECT_EQ(untouched, loaded_defaults());
}

TEST(HackOptions, AnUnknownColourNameIsAnError) {
    Settings s = loaded_defaults();
    const auto none = [](const std::string&) { return std::optional<Colour>(); };
    EXPECT_EQ(apply_hack_options(s, parsed({"--to", "no such colour"}), none),
              "unknown colour 'no such colour'");
}

// A period is a time for a number of frames. 60 frames in 1'000'000'000 ns keeps the rate exact,
// where a single frame would be 16'666'666.67 ns and need rounding. A delay is in microseconds for
// one frame, so 20000 becomes 20'000'000 ns. A time of 0 means no waiting.
TEST(HackOptions, DelayOverridesTheFrameRateAndZeroRunsUnpaced) {
    Settings s = loaded_defaults();
    const Frame_Period from_rate = hack_frame_period(parsed({}), s);
    EXPECT_EQ(from_rate.ns, 1'000'000'000);
    EXPECT_EQ(from_rate.frames, 60);
    const Frame_Period delay = hack_frame_period(parsed({"--delay", "20000"}), s);
    EXPECT_EQ(delay.ns, 20'000'000);
    EXPECT_EQ(delay.frames, 1);
    EXPECT_EQ(hack_frame_period(parsed({"--delay", "0"}), s).ns, 0);
    // A frame rate of 0 from the settings has the same effect as a delay of 0.
    s.Frame_Rate = 0;
    EXPECT_EQ(hack_frame_period(parsed({}), s).ns, 0);
}

} // namespace
} // namespace spirelle
