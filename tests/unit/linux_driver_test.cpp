#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fakes/null_target.h"
#include "linux/back_end.h"
#include "linux/driver.h"
#include "settings_temp_dir.h"

// The Linux program's driver over back ends that draw nowhere: which one it
// takes, how the run reaches their outputs, and the statuses of its ends.
namespace spirelle {
namespace {

using Args = std::vector<std::string>;

// Two outputs by default, each a null target; it ends the run once every
// live output has shown `frames` frames, or after `events_left` rounds.
class Fake_Back_End final : public Back_End {
  public:
    Claim claim = Claim::Unasked;
    bool given = false;
    int open_status = 0;
    bool can_connect = true;
    int outputs = 2;
    long long frames = 3;
    int events_left = 1000;
    // At the second round of events an output goes (lose), and at the third
    // one starts afresh at a new size on `resized`; -1 for none.
    int lose = -1, resize = -1;

    bool connected = false;
    fakes::Null_Target targets[2], resized;
    int rounds = 0;

    const Option_Group& options() const override { return group_; }
    std::string_view usage_targets() const override { return "  --fake              fake\n"; }
    std::string_view usage_taken() const override { return ""; }
    Claim resolve() override { return claim; }
    bool target_given() const override { return given; }
    bool connect(std::string& error) override {
        connected = can_connect;
        if (!can_connect) error = "cannot connect";
        return can_connect;
    }
    std::optional<Colour> lookup_colour(const std::string&) override { return std::nullopt; }
    int open(const Linux_Options&, const Settings&, const Shown_Colours& colours, const Measuring&,
             std::string& error) override {
        shown = colours;
        if (open_status) error = "cannot open";
        return open_status;
    }
    std::optional<std::uint32_t> daemon_surface() const override { return std::nullopt; }
    void start(Back_End_Host& host) override {
        for (int i = 0; i < outputs; ++i)
            host.start_field(static_cast<std::size_t>(i), targets[i], 64, 48);
    }
    bool let_events_run(Back_End_Host& host) override {
        ++rounds;
        if (rounds == 2 && lose >= 0) host.end_field(static_cast<std::size_t>(lose));
        if (rounds == 3 && resize >= 0)
            host.start_field(static_cast<std::size_t>(resize), resized, 32, 32);
        bool done = true;
        for (int i = 0; i < outputs; ++i) {
            const fakes::Null_Target& t = i == resize ? resized : targets[i];
            if (i != lose && static_cast<long long>(t.presents) < frames) done = false;
        }
        return !done && --events_left > 0;
    }
    void wait(std::int64_t, int) override {}
    std::string log_lines() const override { return "fake yes\n"; }
    int status() const override { return 0; }
    void end() override { ended = true; }

    Shown_Colours shown;
    bool ended = false;

  private:
    Option_Group group_{{{"fake", false, [](Linux_Parse&, std::string_view) {}}}, nullptr};
};

int run(const Args& args, std::vector<Fake_Back_End*> fakes) {
    std::vector<Back_End*> back_ends(fakes.begin(), fakes.end());
    return run_linux_program(args, back_ends);
}

TEST(LinuxDriver, TheBackEndAnOptionAsksForDrawsElseTheSessionsElseTheFirst) {
    using enum Claim;
    const struct {
        std::vector<Claim> claims;
        std::size_t chosen;
    } cases[] = {
        {{Unasked, Unasked}, 0},          // neither: X11, as before Wayland
        {{Unasked, By_Environment}, 1},   // $WAYLAND_DISPLAY alone
        {{By_Option, By_Environment}, 0}, // --root under a Wayland session
        {{By_Environment, By_Option}, 1}, // --wayland
        {{By_Environment, By_Environment}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_back_end(c.claims), c.chosen);
        Fake_Back_End a, b;
        a.claim = c.claims[0];
        b.claim = c.claims[1];
        EXPECT_EQ(run({"--no-settings-file", "--delay", "0", "--frames", "1"}, {&a, &b}), 0);
        EXPECT_EQ(a.connected, c.chosen == 0);
        EXPECT_EQ(b.connected, c.chosen == 1);
        EXPECT_EQ((c.chosen == 0 ? a : b).ended, true);
    }
}

TEST(LinuxDriver, EveryOutputDrawsItsFieldUntilTheFrameLimitAndTheLogHasBothSidesLines) {
    Temp_Dir dir;
    const std::string log = dir.file("frames.log");
    setenv("SPIRELLE_FRAME_LOG", log.c_str(), 1);
    Fake_Back_End fake;
    const int status = run({"--no-settings-file", "--delay", "0", "--frames", "3"}, {&fake});
    unsetenv("SPIRELLE_FRAME_LOG");
    EXPECT_EQ(status, 0);
    for (const fakes::Null_Target& t : fake.targets) {
        EXPECT_EQ(t.presents, 3u);
        EXPECT_GT(t.circles, 0u);
    }
    const std::string text = Temp_Dir::read(log);
    EXPECT_NE(text.find("frames 3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("fake yes\n"), std::string::npos) << text;
    // The background first, the palette (256 entries by default), white and black.
    ASSERT_EQ(fake.shown.all.size(), 1u + 256u + 2u);
    EXPECT_EQ(fake.shown.all.front(), fake.shown.background);
}

TEST(LinuxDriver, AnOutputOfANewSizeStartsAfreshAndOneGoneDrawsNoMore) {
    // The first output gone shifts the second's field in the run: its new size
    // must still start the second's.
    for (const auto& [lose, resize] : {std::pair{1, 0}, std::pair{0, 1}}) {
        SCOPED_TRACE(testing::Message() << "lose " << lose << ", resize " << resize);
        Fake_Back_End fake;
        fake.lose = lose;
        fake.resize = resize;
        fake.frames = 5;
        EXPECT_EQ(run({"--no-settings-file", "--delay", "0", "--frames", "5"}, {&fake}), 0);
        EXPECT_EQ(fake.resized.presents, 5u); // its frame limit counted anew
        EXPECT_GT(fake.resized.circles, 0u);
        EXPECT_LT(fake.targets[lose].presents, 5u);
        EXPECT_LT(fake.targets[resize].presents, 5u);
    }
}

TEST(LinuxDriver, ValuesTypedWrongEndARunOfItsOwnAndWarnOnAGivenWindow) {
    const struct {
        bool given;
        Args args;
        int status;
        bool connected;
    } cases[] = {
        {false, {"--tubes", "900"}, 2, false}, {true, {"--tubes", "900"}, 0, true},
        {true, {"--bogus"}, 2, false},         {false, {"--help"}, 0, false},
        {false, {"--fake"}, 0, true}, // a back end's own option
    };
    for (const auto& c : cases) {
        Fake_Back_End fake;
        fake.given = c.given;
        Args args = c.args;
        args.insert(args.end(), {"--no-settings-file", "--delay", "0", "--frames", "1"});
        EXPECT_EQ(run(args, {&fake}), c.status) << c.args[0];
        EXPECT_EQ(fake.connected, c.connected) << c.args[0];
    }
}

TEST(LinuxDriver, ABackEndThatCannotConnectOrOpenEndsTheProgramWithItsStatus) {
    Fake_Back_End no_server;
    no_server.can_connect = false;
    EXPECT_EQ(run({"--no-settings-file"}, {&no_server}), 2);
    Fake_Back_End no_window;
    no_window.open_status = 2;
    EXPECT_EQ(run({"--no-settings-file"}, {&no_window}), 2);
    EXPECT_TRUE(no_window.ended);
    EXPECT_EQ(run({}, {}), 1);
}

} // namespace
} // namespace spirelle
