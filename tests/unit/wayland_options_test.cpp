#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "linux/linux_options.h"
#include "linux/wayland/wayland_options.h"

// The Wayland back end's options, read with the driver's as the program reads
// them: --background alone, as the last word, is the live background, and
// with a value (the next word, whatever it is) the colour; --window and the
// background are two ways.
namespace spirelle {
namespace {

using wayland::Way;

struct Read {
    Linux_Parse parse;
    wayland::Wayland_Options wayland;
};

Read read(const std::vector<std::string>& args) {
    Read r;
    const Option_Group group = wayland::wayland_option_group(r.wayland);
    const Option_Group* groups[] = {&group};
    r.parse = parse_linux_options(args, groups);
    return r;
}

TEST(WaylandOptions, TheWayFollowsBackgroundAloneAndWindow) {
    struct Case {
        std::vector<std::string> args;
        Way way;
        std::optional<std::string> background_colour;
    };
    const Case cases[] = {
        {{}, Way::Saver, std::nullopt},
        {{"--wayland"}, Way::Saver, std::nullopt},
        {{"--background"}, Way::Background, std::nullopt},
        {{"--seed", "3", "-wayland", "-background"}, Way::Background, std::nullopt},
        {{"--background", "#102030"}, Way::Saver, "#102030"},
        {{"--background=#102030", "--background"}, Way::Background, "#102030"},
        {{"--bg", "navy", "--window"}, Way::Window, "navy"},
    };
    for (const Case& c : cases) {
        const Read r = read(c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        ASSERT_EQ(r.parse.error, "") << shown;
        EXPECT_EQ(wayland::wayland_way(r.parse.options), c.way) << shown;
        EXPECT_EQ(r.parse.options.background, c.background_colour) << shown;
    }
}

TEST(WaylandOptions, OutputNamesThePrimaryAndWaylandAsksForIt) {
    const Read r = read({"--output", "HEADLESS-2", "--wayland"});
    ASSERT_EQ(r.parse.error, "");
    EXPECT_EQ(r.wayland.output, "HEADLESS-2");
    EXPECT_TRUE(r.wayland.wayland);
    EXPECT_NE(read({"--output"}).parse.error, "");
}

TEST(WaylandOptions, AWindowAndTheBackgroundAreTwoWays) {
    const Read colour = read({"--background", "--window"});
    EXPECT_EQ(colour.parse.options.background, "--window");
    EXPECT_FALSE(colour.parse.options.background_alone);
    EXPECT_EQ(read({"--window", "--background"}).parse.error,
              "--window and --background (alone) are two ways: give one of them");
}

} // namespace
} // namespace spirelle
