/*
 * Feeds argument lists to the parser and checks what comes out, then follows the parsed options
 * into the functions that use them. A parse yields three things: options, one error text for a
 * line that cannot be used, and a list of problems for values that were replaced and leave the
 * error empty. The later tests pass those options on to the choice of target, the settings, the
 * frame period and the random start state. Time, window ids, environment values and the colour
 * lookup are passed in as plain arguments, so these cases need no display. Most tests are tables
 * of cases, and failures are labelled with the input so that a broken row can be found.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/random.h"
#include "fakes/linux_command_line.h"
#include "linux/linux_options.h"
#include "linux/x11/x11_options.h"
#include "settings/settings_table.h"

// The Linux program's command line: the driver's options and the X11 back
// end's, read together as the program reads them.
namespace spirelle {
namespace {

using Args = std::vector<std::string>;
using x11::parse_window_id;
using x11::X11_Target;

using fakes::Command_Line;
using fakes::Command_Parse;
using fakes::parse_command_line;

// Checks the error alone: a replaced value leaves a problem, which is dropped here, so tests about
// problems call parse_command_line themselves. EXPECT is used because gtest's ASSERT macros cannot
// stand in a function that returns a value; after a failure the options are still returned.
Command_Line parsed(const Args& args) {
    const Command_Parse p = parse_command_line(args);
    EXPECT_EQ(p.error, "") << "for " << (args.empty() ? "" : args[0]);
    return p.options;
}

// Joins the two steps behind a start state: x11_daemon_window works on the options and the window,
// and its result goes with the time into linux_random_state.
std::uint32_t random_state(const Command_Line& o, std::uint64_t time_ns, std::uint32_t window) {
    return linux_random_state(o, x11::x11_daemon_window(o, window), time_ns);
}

TEST(LinuxOptions, NoArgumentsGiveTheOwnWindowAtItsDefaultSize) {
    const Command_Line o = parsed({});
    EXPECT_EQ(o.target, X11_Target::Own_Window);
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 720);
    // -1 lies outside the 0 to 100000000 that --frames accepts, so it cannot be confused with a
    // typed limit, not even with --frames 0.
    EXPECT_EQ(o.frames, -1);
    // An absent delay is not a delay of 0: absent leaves the pace to the settings, while --delay 0
    // runs unpaced.
    EXPECT_FALSE(o.show_fps || o.help || o.delay_us || o.tubes || o.from);
}

TEST(LinuxOptions, EveryOptionTakesOneDashOrTwoAndAValueBesideItOrAfterAnEqualsSign) {
    struct Case {
        Args args;
        std::function<bool(const Command_Line&)> holds;
    };
    // Besides the spellings, the rows fix some rules of precedence. A repeated option takes its
    // last value, so --tubes 200 --tubes 300 gives 300. --window-id wins the target over --root,
    // yet root stays set. The -10 after --twirl is read as its value, not as another option.
    const Case cases[] = {
        {{"-root"}, [](auto& o) { return o.target == X11_Target::Root; }},
        {{"--window-id", "0x1a00007"},
         [](auto& o) { return o.target == X11_Target::Window_Id && o.window_id == 0x1a00007u; }},
        {{"-window-id=4194311"}, [](auto& o) { return o.window_id == 4194311u; }},
        {{"--root", "--window-id", "9"},
         [](auto& o) { return o.target == X11_Target::Window_Id && o.root; }},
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
             // Colours stay as typed at this stage. Names need a lookup, so the text becomes a
             // number later, in apply_linux_options.
             return o.from == "#FF8000" && o.to == "navy blue" && o.background == "#000000";
         }},
    };
    for (const Case& c : cases) {
        const Command_Parse p = parse_command_line(c.args);
        EXPECT_EQ(p.error, "") << c.args[0];
        EXPECT_TRUE(c.holds(p.options)) << c.args[0];
    }
}

// These end in an error, not in a replaced value. A window id of 0 belongs here, unlike a number
// out of range, which is moved to the nearest end. The clash of targets names --window first even
// when --root was typed before it. --root with --window-id is no clash.
TEST(LinuxOptions, ACommandLineThatCannotBeUsedIsOneLineNamingIt) {
    const struct {
        Args args;
        std::string message;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus' (--help lists them)"},
        {{"-"}, "unknown option '-' (--help lists them)"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--tubes"}, "--tubes needs a value"},
        {{"--fps=1"}, "--fps takes no value"},
        {{"--window-id", "0"}, "--window-id must be a window id (0x... or decimal), not '0'"},
        {{"--root", "--window"},
         "--window (a window of its own) and --root (a window given) are two targets: give one "
         "of them"},
        {{"--window", "--window-id", "7"},
         "--window (a window of its own) and --window-id (a window given) are two targets: give "
         "one of them"},
    };
    for (const auto& c : cases) {
        const Command_Parse p = parse_command_line(c.args);
        EXPECT_EQ(p.error, c.message) << c.args[0];
        EXPECT_EQ(p.error.find('\n'), std::string::npos);
    }
}

// A whole number out of range goes to the nearer end: 199 tubes become 200 and 501 become 500.
// That holds for a number too big for 64 bits, which still gives 500. Text that is not a whole
// number, such as 1.5 for --twirl, takes the default instead. --delay has no fixed default, so a
// bad word leaves it empty and the settings' frame rate applies.
TEST(LinuxOptions, AValueTypedWrongIsAProblemWithTheNearestEndOrTheDefaultInItsPlace) {
    const struct {
        Args args;
        // The second text names the replacement as the user will read it: the bare end of the
        // range, or the default with its value.
        std::string message, used;
        std::function<bool(const Command_Line&)> holds;
    } cases[] = {
        {{"--tubes", "199"},
         "--tubes must be a whole number from 200 to 500, not '199'",
         "200",
         [](auto& o) { return o.tubes == 200; }},
        {{"--tubes", "501"},
         "--tubes must be a whole number from 200 to 500, not '501'",
         "500",
         [](auto& o) { return o.tubes == 500; }},
        {{"--tubes=99999999999999999999"},
         "--tubes must be a whole number from 200 to 500, not '99999999999999999999'",
         "500",
         [](auto& o) { return o.tubes == 500; }},
        {{"--tubes", "many"},
         "--tubes must be a whole number from 200 to 500, not 'many'",
         "the default, 300",
         [](auto& o) { return o.tubes == 300; }},
        {{"--wavelength", "159"},
         "--wavelength must be a whole number from 160 to 500, not '159'",
         "160",
         [](auto& o) { return o.wavelength == 160; }},
        {{"--twirl", "-11"},
         "--twirl must be a whole number from -10 to 10, not '-11'",
         "-10",
         [](auto& o) { return o.twirl == -10; }},
        {{"--twirl", "1.5"},
         "--twirl must be a whole number from -10 to 10, not '1.5'",
         "the default, 0",
         [](auto& o) { return o.twirl == 0; }},
        {{"--delay", "-1"},
         "--delay must be a whole number from 0 to 1000000, not '-1'",
         "0",
         [](auto& o) { return o.delay_us == 0; }},
        {{"--delay", "x"},
         "--delay must be a whole number from 0 to 1000000, not 'x'",
         "the frame rate of the settings",
         [](auto& o) { return !o.delay_us; }},
        {{"--frames", "100000001"},
         "--frames must be a whole number from 0 to 100000000, not '100000001'",
         "100000000",
         [](auto& o) { return o.frames == 100'000'000; }},
        {{"--seed", "-5"},
         "--seed must be a whole number from 0 to 4294967295, not '-5'",
         "0",
         [](auto& o) { return o.seed == 0u; }},
        {{"--geometry", "0x720"},
         "--geometry must be WxH or WxH+X+Y, each side 1 to 32767 pixels, not '0x720'",
         "the default, 1280x720",
         [](auto& o) { return o.width == 1280 && o.height == 720; }},
        {{"--geometry", "640+1"},
         "--geometry must be WxH or WxH+X+Y, each side 1 to 32767 pixels, not '640+1'",
         "the default, 1280x720",
         [](auto& o) { return !o.position; }},
        {{"--from", "#12345"},
         "--from must be #RRGGBB or a colour name, not '#12345'",
         "the default, white",
         [](auto& o) { return o.from == "#FFFFFF"; }},
        {{"--bg="},
         "--bg must be #RRGGBB or a colour name, not ''",
         "the default, black",
         [](auto& o) { return o.background == "#000000"; }},
    };
    for (const auto& c : cases) {
        const Command_Parse p = parse_command_line(c.args);
        EXPECT_EQ(p.error, "") << c.args[0];
        // Must stop the test on a mismatch, since the lines below index the first problem and
        // would read past an empty list.
        ASSERT_EQ(p.problems.size(), 1u) << c.args[0];
        EXPECT_EQ(p.problems[0].message, c.message);
        EXPECT_EQ(p.problems[0].used, c.used) << c.args[0];
        EXPECT_TRUE(c.holds(p.options)) << c.args[0];
        EXPECT_EQ(option_warning(p.problems[0]), c.message + "; using " + c.used);
    }
}

// An explicit --window keeps its own window even when the environment value names one. Without any
// target option, that value turns the run into one on the root.
TEST(LinuxOptions, ValuesTypedWrongOnlyWarnOnAGivenWindow) {
    const struct {
        Args args;
        const char* xscreensaver_window;
        X11_Target target;
        bool lenient;
    } cases[] = {
        {{}, "", X11_Target::Own_Window, false},
        {{"--window"}, "0x400007", X11_Target::Own_Window, false},
        {{}, "0x400007", X11_Target::Root, true}, // a locker's saver, started bare
        {{"--root"}, "", X11_Target::Root, true},
        {{"--window-id", "7"}, "", X11_Target::Window_Id, true},
        {{"--window-id", "7", "--root"}, "", X11_Target::Window_Id, true}, // a preview
    };
    for (const auto& c : cases) {
        Command_Line o = parsed(c.args);
        // Has to come before both checks: parsing {} alone gives Own_Window, and only this step
        // turns the third row into Root, which then counts as a given window.
        x11::resolve_x11_target(o, c.xscreensaver_window);
        EXPECT_EQ(o.target, c.target) << c.args.size() << c.xscreensaver_window;
        // The label uses the number of arguments because some rows have none, so args[0] would not
        // exist.
        EXPECT_EQ(x11::x11_target_given(o), c.lenient) << c.args.size() << c.xscreensaver_window;
    }
}

TEST(LinuxOptions, TheOptionsOfEveryHackAreTaken) {
    // The word after -visual must be consumed as its value, or it would be refused as an
    // unexpected argument. -no-fps follows -fps here and wins as the later one. -fg and -bg are
    // further names for --from and --background.
    const Command_Line o =
        parsed({"-display", ":3", "-visual", "default", "-install", "-noinstall", "-mono", "-pair",
                "-sync", "-fps", "-no-fps", "-fg", "red", "-bg", "#102030"});
    EXPECT_EQ(o.display, ":3");
    EXPECT_FALSE(o.show_fps);
    EXPECT_EQ(o.from, "red");
    EXPECT_EQ(o.background, "#102030");
    EXPECT_TRUE(parsed({"--version"}).version);
    EXPECT_TRUE(parsed({"--add-to-xscreensaver"}).add_to_xscreensaver);
    EXPECT_FALSE(parsed({"--no-settings-file"}).read_settings_file);
    EXPECT_TRUE(parsed({}).read_settings_file);
    // Compared with the build's own macro, so a new version number needs no change here.
    EXPECT_EQ(linux_version(), std::string("spirelle ") + SPIRELLE_VERSION);
}

// The sign of an offset is kept apart from its size, as -0 would otherwise be lost: 640x480-0-5
// means 0 from the right and 5 from the bottom. A place without a size, +7-8, leaves the default
// 1280x720.
TEST(LinuxOptions, GeometryTakesASizeAPlaceOrBoth) {
    const struct {
        const char* text;
        std::int32_t width, height;
        std::optional<Window_Position> at;
    } cases[] = {
        {"640x480", 640, 480, std::nullopt},
        {"=320X200", 320, 200, std::nullopt},
        {"640x480+10+20", 640, 480, Window_Position{10, 20, false, false}},
        {"640x480-0-5", 640, 480, Window_Position{0, 5, true, true}},
        {"+7-8", 1280, 720, Window_Position{7, 8, false, true}},
    };
    for (const auto& c : cases) {
        const Command_Parse p = parse_command_line({"--geometry", c.text});
        EXPECT_TRUE(p.problems.empty()) << c.text;
        EXPECT_EQ(p.options.width, c.width) << c.text;
        EXPECT_EQ(p.options.height, c.height) << c.text;
        ASSERT_EQ(p.options.position.has_value(), c.at.has_value()) << c.text;
        // Past this point both positions exist, because the assertion above has matched their
        // presence.
        if (!c.at) continue;
        EXPECT_EQ(p.options.position->x, c.at->x) << c.text;
        EXPECT_EQ(p.options.position->y, c.at->y) << c.text;
        EXPECT_EQ(p.options.position->from_right, c.at->from_right) << c.text;
        EXPECT_EQ(p.options.position->from_bottom, c.at->from_bottom) << c.text;
    }
    // Half an offset pair, a doubled sign, a third offset and an offset of 40000 are each one
    // problem, not an error, so the program can go on with the default.
    for (const char* bad : {"", "640", "640x", "x480", "640x480+", "640x480+1", "640x480++1+2",
                            "640x480+1+2+3", "+1+40000"})
        EXPECT_EQ(parse_command_line({"--geometry", bad}).problems.size(), 1u) << bad;
}

TEST(LinuxOptions, ADaemonsRunStartsEachTimeAndWindowElsewhereASeedWhereItSays) {
    // A window id given by hand is not a daemon's run, so it starts from the fixed state whatever
    // the time, as a plain run does.
    const Command_Line by_hand = parsed({"--window-id", "7"});
    EXPECT_EQ(random_state(by_hand, 1, 7), Random::Fixed_Start);
    EXPECT_EQ(random_state(parsed({}), 2, 9), Random::Fixed_Start);

    Command_Line daemon = parsed({});
    x11::resolve_x11_target(daemon, "0x400007");
    const std::uint32_t a = random_state(daemon, 1000, 0x400007);
    EXPECT_NE(a, random_state(daemon, 1001, 0x400007)); // another start
    EXPECT_NE(a, random_state(daemon, 1000, 0x600007)); // another screen
    // --root counts as a daemon's run by itself, without the environment value: one nanosecond
    // more gives another start.
    EXPECT_NE(random_state(parsed({"--root"}), 5, 1), random_state(parsed({"--root"}), 6, 1));

    // Seed 0 asks for the fixed start, even on the root, where the time would otherwise vary it.
    EXPECT_EQ(random_state(parsed({"--root", "--seed", "0"}), 5, 1), Random::Fixed_Start);
    const std::uint32_t seeded = random_state(parsed({"--root", "--seed", "42"}), 5, 1);
    // With a seed, target, time and window no longer matter: a root run at time 5 on window 1
    // equals an own window at time 6 on window 2.
    EXPECT_EQ(seeded, random_state(parsed({"--seed=42"}), 6, 2));
    EXPECT_NE(seeded, random_state(parsed({"--seed=43"}), 6, 2));
    EXPECT_NE(seeded, Random::Fixed_Start);
    // The state fits in 24 bits, though --seed accepts 32-bit numbers.
    EXPECT_LE(seeded, 0xFFFFFFu);
}

// 27262983 is 0x1A00007 in decimal, so both notations reach the same id. 0xFFFFFFFF is the largest
// taken, and 4294967296 is one too many.
TEST(LinuxOptions, WindowIdsAreHexadecimalOrDecimalWithin32Bits) {
    EXPECT_EQ(parse_window_id("0x1A00007"), 0x1A00007u);
    EXPECT_EQ(parse_window_id("0XFFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(parse_window_id("27262983"), 27262983u);
    // The whole text must be the number: trailing letters, a leading blank and a sign are refused.
    // So is 0, which in X stands for no window.
    for (const char* bad :
         {"", "0x", "0", "0x100000000", "4294967296", "12ab", "-5", " 12", "0x-1"})
        EXPECT_EQ(parse_window_id(bad), std::nullopt) << bad;
}

TEST(LinuxOptions, HexColoursBecomeBlueGreenRed) {
    // Red FF ends up in the low byte and blue 01 in the high one, the reverse of the typed order.
    EXPECT_EQ(parse_hex_colour("#FF8001"), 0x0180FFu);
    EXPECT_EQ(parse_hex_colour("#00ff00"), 0x00FF00u);
    for (const char* bad : {"FF8001", "#FF800", "#FF80011", "#GG0000", "#"})
        EXPECT_EQ(parse_hex_colour(bad), std::nullopt) << bad;
}

// A relative folder in either variable is passed over, and a trailing slash is not doubled. With
// no absolute folder at all the path is empty, which callers must expect.
TEST(LinuxOptions, SettingsLiveInTheXdgConfigFolderElseBelowHome) {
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
        EXPECT_EQ(linux_settings_path(c.xdg, c.home), c.path) << c.xdg << " " << c.home;
}

TEST(LinuxOptions, OptionsOverrideTheSettingsOneToOne) {
    Settings s = default_settings();
    const Command_Line o =
        parsed({"--tubes", "450", "--wavelength", "400", "--twirl", "-3", "--no-auto-twirl",
                "--from", "#102030", "--to", "navy", "--background", "#FFFFFF"});
    std::vector<std::string> asked;
    // Records each name it is asked for, so the test can show that #RRGGBB values never reach the
    // lookup. Its answer, 0x800000, is navy in blue-green-red order.
    const auto problems = apply_linux_options(s, o, [&](const std::string& name) {
        asked.push_back(name);
        return std::optional<Colour>(0x800000);
    });
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(asked, std::vector<std::string>{"navy"}); // #RRGGBB needs no display
    EXPECT_EQ(s.Tube_Count, 450);
    EXPECT_EQ(s.Wave_Len, 400);
    EXPECT_EQ(s.Twirl_Degree, -3.0);
    EXPECT_EQ(s.Twirl_Auto, 0);
    EXPECT_EQ(s.Ring_Color[0], 0x302010);
    EXPECT_EQ(s.Ring_Color[1], 0x800000);
    EXPECT_EQ(s.Ring_Color[2], 0xFFFFFF);
    // No option above touches the rate, so it keeps its default.
    EXPECT_EQ(s.Frame_Rate, 60);

    Settings untouched = default_settings();
    // --fps changes no setting and no colour is given, so the lookup is not needed and may be
    // null.
    EXPECT_TRUE(apply_linux_options(untouched, parsed({"--fps"}), nullptr).empty());
    EXPECT_EQ(untouched, default_settings());
}

TEST(LinuxOptions, AnUnknownColourNameIsAProblemAndItsDefaultIsUsed) {
    Settings s = default_settings();
    // Colours unlike the defaults are set first, to show that an unknown name falls back to the
    // default and not to the colour already in the settings.
    s.Ring_Color[0] = 0x123456;
    s.Ring_Color[2] = 0x654321;
    const auto none = [](const std::string&) { return std::optional<Colour>(); };
    const auto problems =
        apply_linux_options(s, parsed({"--fg", "notacolour", "--bg", "notacolour"}), none);
    ASSERT_EQ(problems.size(), 2u);
    // The text names the colour but not its option, so the two warnings differ just in the default
    // used.
    EXPECT_EQ(option_warning(problems[0]), "unknown colour 'notacolour'; using the default, white");
    EXPECT_EQ(option_warning(problems[1]), "unknown colour 'notacolour'; using the default, black");
    EXPECT_EQ(s.Ring_Color[0], 0xFFFFFF);
    EXPECT_EQ(s.Ring_Color[2], 0x000000);
}

TEST(LinuxOptions, DelayOverridesTheFrameRateAndZeroRunsUnpaced) {
    Settings s = default_settings();
    const Frame_Period from_rate = linux_frame_period(parsed({}), s);
    // The period is a span and the frames in it: 60 frames in a whole second stays exact, where
    // 1000000000 / 60 nanoseconds would not be a whole number.
    EXPECT_EQ(from_rate.ns, 1'000'000'000);
    EXPECT_EQ(from_rate.frames, 60);
    const Frame_Period delay = linux_frame_period(parsed({"--delay", "20000"}), s);
    // The option is in microseconds: 20000 of them are 20000000 ns for one frame.
    EXPECT_EQ(delay.ns, 20'000'000);
    EXPECT_EQ(delay.frames, 1);
    EXPECT_EQ(linux_frame_period(parsed({"--delay", "0"}), s).ns, 0);
    // A rate of 0 in the settings also means unpaced, the same result as --delay 0.
    s.Frame_Rate = 0;
    EXPECT_EQ(linux_frame_period(parsed({}), s).ns, 0);
}

} // namespace
} // namespace spirelle
