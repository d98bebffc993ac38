/*
 * Checks what Main decides from the command line (run the saver, configure, preview or end) and
 * which system steps it takes on the way. Fake_System records calls as strings, so the tests can
 * compare their order as well as the outcome. The instance lock and the window probes come first,
 * and a start they turn away never loads the settings. The lock belongs to Startup_State, so a
 * test keeps a Run alive for as long as that instance should count as running.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_system.h"
#include "startup/startup.h"

namespace spirelle {
namespace {

using Action = Start_Decision::Action;

const std::string Lock_Call = "lock:" + std::string(Instance_Lock_Name);

// What one start leaves behind. Destroying it also lets go of any lock held in state, so a Run
// kept in a variable acts as a running instance.
struct Run {
    Start_Decision decision;
    Startup_State state;
    int loads = 0;
    fakes::Fake_System system;
};

// The system is taken by value and moved into the Run before Main is called, so each run records
// into its own copy and the caller's fake can serve again with a clean call list. Locks are still
// seen across copies, which the lock tests rely on.
Run run_main(std::string_view command_line, fakes::Fake_System system = {}) {
    Run r;
    r.system = std::move(system);
    r.decision = Main(command_line, r.system, r.state, [&] { ++r.loads; });
    return r;
}

TEST(ModeLetter, OnlyTheSecondCharacterCounts) {
    // The first character is not checked, so "xa" gives 'A', and the rest is ignored, so "/save"
    // gives 'S'. 0 means no mode letter, as for "s", which has no second character.
    struct Case {
        const char* line;
        char letter;
    } cases[] = {{"/s", 'S'},     {"/S", 'S'}, {"-s", 'S'}, {"/save", 'S'}, {"/c:1234", 'C'},
                 {"/p 123", 'P'}, {"s", 0},    {"", 0},     {"xa", 'A'},    {"/あ", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(mode_letter(c.line), c.letter) << c.line;
}

TEST(LenientNumber, ReadsUpToTheFirstCharacterThatCannotContinue) {
    // Blanks, tabs and line breaks are skipped even between digits, so " 12 34 " reads as 1234. An
    // exponent without digits is dropped ("1e" is 1), and a text with no number gives 0.
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"1234", 1234}, {" 12 34 ", 1234}, {"\t5\n6", 56}, {"-7", -7},     {"12abc", 12},
                 {"abc", 0},     {"", 0},           {"2.5", 2.5},   {"1e3", 1000},  {"1e", 1},
                 {"+.5", 0.5},   {".", 0},          {"-", 0},       {"3.5x7", 3.5}, {"1\r2", 1}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(lenient_number(c.text), c.value) << c.text;
}

TEST(IsWinNT, TrueOnlyForASuccessfulQueryOfTheNtFamily) {
    fakes::Fake_System s;
    s.version_info = {1, Platform_Win32_NT};
    EXPECT_EQ(Is_WinNT(s), true);
    s.version_info = {1, 1};
    EXPECT_EQ(Is_WinNT(s), 0);
    s.version_info = {0, Platform_Win32_NT}; // the query failed
    EXPECT_EQ(Is_WinNT(s), 0);
}

TEST(SetSaverRunning, PassesTheComplementSignExtended) {
    fakes::Fake_System s;
    Set_Saver_Running(s, 0);
    Set_Saver_Running(s, -1);
    // The complement of 0 is -1, which shows as 4294967295 in 32 unsigned bits; the complement of
    // -1 is 0.
    EXPECT_EQ(s.calls, (std::vector<std::string>{"spi:97:4294967295", "spi:97:0"}));
}

TEST(Main, AnotherInstanceEndsAtOnceAfterProbingEveryTitle) {
    for (const char* title : {"Spirelle_Main", "Spirelleの設定", "Spirelle Settings"}) {
        fakes::Fake_System s;
        s.windows_titled.insert(title);
        // Makes 1234 a valid preview host, so "/p 1234" can end here only because of the window
        // title.
        s.live_windows.insert(1234);
        for (const char* line : {"/s", "/c", "/p 1234", ""}) {
            auto r = run_main(line, s);
            EXPECT_EQ(r.decision.action, Action::End) << line;
            EXPECT_EQ(r.loads, 0);
            std::vector<std::string> probes{"find:Spirelle_Main", "find:Spirelleの設定",
                                            "find:Spirelle Settings"};
            // All three titles are expected even when the first one matched. Preview does not ask
            // for the lock, so its list starts with the probes.
            if (std::string_view(line) != "/p 1234") probes.insert(probes.begin(), Lock_Call);
            EXPECT_EQ(r.system.calls, probes) << line;
        }
    }
}

TEST(Main, TheSaverAndTheDialogEndAtOnceWhileAnotherProcessHoldsTheLock) {
    fakes::Fake_System s;
    for (const char* line : {"/s", "/c", "/C:5678", ""}) {
        auto first = run_main(line, s);
        ASSERT_NE(first.state.instance_lock, nullptr) << line;
        // The first start holds the lock for as long as its state lives; a
        // second start, with no window to find yet, ends before anything else.
        for (const char* second : {"/s", "/c", ""}) {
            auto r = run_main(second, s);
            EXPECT_EQ(r.decision.action, Action::End) << line << " then " << second;
            EXPECT_EQ(r.loads, 0);
            EXPECT_EQ(r.system.calls, std::vector<std::string>{Lock_Call});
        }
    }
    // Every first start's lock has been let go with its state.
    EXPECT_EQ(run_main("/c", s).decision.action, Action::Configure);
}

TEST(Main, PreviewPasswordAndUnknownSwitchesNeverTakeTheLock) {
    fakes::Fake_System s;
    s.live_windows.insert(1234);
    // Kept in a variable so the lock stays held throughout the loop; a preview that asked for it
    // would end instead of returning Preview.
    auto holder = run_main("/c", s);
    struct Case {
        const char* line;
        Action action;
    } cases[] = {{"/p 1234", Action::Preview}, {"/a 0", Action::End}, {"/x", Action::End}};
    for (const auto& c : cases) {
        auto r = run_main(c.line, s);
        EXPECT_EQ(r.decision.action, c.action) << c.line;
        EXPECT_EQ(r.state.instance_lock, nullptr) << c.line;
        for (const auto& call : r.system.calls)
            EXPECT_NE(call, Lock_Call) << c.line;
    }
}

TEST(Main, WithoutLocksFromTheSystemTheWindowProbeStandsAlone) {
    fakes::Fake_System s;
    s.locks_unavailable = true;
    auto r = run_main("/s", s);
    // Getting no lock because the system offers none is not taken for another running instance; a
    // matching window title still ends the start.
    EXPECT_EQ(r.decision.action, Action::Saver);
    s.windows_titled.insert("Spirelle_Main");
    EXPECT_EQ(run_main("/s", s).decision.action, Action::End);
}

TEST(Main, SaverSwitchHidesTheCursorAndSetsTheRunningState) {
    fakes::Fake_System s;
    // From 0, a single hide brings the count to -1, below which point no further call is needed,
    // hence one "cursor:0" in the list.
    s.cursor_count = 0;
    auto r = run_main("/s", s);
    EXPECT_EQ(r.decision.action, Action::Saver);
    EXPECT_TRUE(r.decision.saver_switch);
    EXPECT_EQ(r.loads, 1);
    EXPECT_EQ(r.state.Cursor_Count, -1);
    EXPECT_EQ(r.system.calls, (std::vector<std::string>{
                                  Lock_Call, "find:Spirelle_Main", "find:Spirelleの設定",
                                  "find:Spirelle Settings", "cursor:0", "spi:97:4294967295"}));
}

TEST(Main, EmptyCommandLineRunsTheSaverWithoutTheSystemSteps) {
    auto r = run_main("");
    EXPECT_EQ(r.decision.action, Action::Saver);
    // The action is the same as for "/s", so this flag is what tells the two starts apart.
    EXPECT_FALSE(r.decision.saver_switch);
    EXPECT_EQ(r.loads, 1);
    EXPECT_FALSE(r.state.Cursor_Count.has_value());
    EXPECT_EQ(r.system.calls.size(), 4u); // the lock and the three probes only
}

TEST(Main, ConfigureAndUnknownSwitchesLoadTheSettingsFirst) {
    // A line that is not empty but has no mode letter, such as "s" or "/", ends, whereas the empty
    // line runs the saver.
    struct Case {
        const char* line;
        Action action;
    } cases[] = {{"/c", Action::Configure}, {"/C:5678", Action::Configure}, {"/x", Action::End},
                 {"s", Action::End},        {"/a 0", Action::End},          {"/", Action::End}};
    for (const auto& c : cases) {
        auto r = run_main(c.line);
        EXPECT_EQ(r.decision.action, c.action) << c.line;
        EXPECT_EQ(r.loads, 1) << c.line;
    }
}

TEST(Main, PreviewLoadsTheSettingsOnceAndNeedsALiveHost) {
    fakes::Fake_System s;
    // The same handle as on the command line, which gives it in decimal: 0x2A0064 is 2752612.
    s.live_windows.insert(0x2A0064);
    auto ok = run_main("/p 2752612", s);
    EXPECT_EQ(ok.decision.action, Action::Preview);
    EXPECT_EQ(ok.decision.preview_host, Window_Handle{0x2A0064});
    EXPECT_EQ(ok.loads, 1); // the pane draws the user's field

    // Handle 0, a handle of no window, a number beyond 32 bits: end at once.
    for (const char* line : {"/p 0", "/p", "/p abc", "/p 99", "/p 4294967296"}) {
        // "/p" and "/p abc" read as 0, 99 is no live window, and 4294967296 is 2^32, one more than
        // 32 bits can hold. No load is counted because the host is checked before the settings are
        // read.
        auto r = run_main(line, s);
        EXPECT_EQ(r.decision.action, Action::End) << line;
        EXPECT_EQ(r.loads, 0) << line;
    }
}

TEST(Main, PreviewHandleIsRoundedTiesToEvenAndSignExtended) {
    fakes::Fake_System s;
    // 12.5 lies halfway and goes to the even 12; rounding up would give 13, which is not live
    // here. "1 2" also reads as 12, since the blank is skipped.
    s.live_windows.insert(12);
    // Widened through a signed type so that the upper bits are set on a 64-bit build too; the
    // handle Main looks up must match this value exactly.
    s.live_windows.insert(static_cast<Window_Handle>(static_cast<std::intptr_t>(-5)));
    EXPECT_EQ(run_main("/p 12.5", s).decision.preview_host, Window_Handle{12});
    EXPECT_EQ(run_main("/p 1 2", s).decision.preview_host, Window_Handle{12});
    EXPECT_EQ(run_main("/p -5", s).decision.preview_host,
              static_cast<Window_Handle>(static_cast<std::intptr_t>(-5)));
}

TEST(Main, PasswordChangeOnlyOnThe9xFamilyWithANumericHandle) {
    // The fake's default version passes for the NT family, where "/a" opens no password dialog.
    fakes::Fake_System nt;
    auto r = run_main("/a 1234", nt);
    EXPECT_EQ(r.decision.action, Action::End);
    EXPECT_EQ(r.system.calls.size(), 3u); // the probes only

    fakes::Fake_System win9x;
    win9x.version_info = {1, 1};
    r = run_main("/a 1234", win9x);
    EXPECT_EQ(r.system.calls.back(), "pwd_change:1234");
    EXPECT_EQ(r.loads, 1);
    // Two lines without a number and one whose number does not fit in 32 bits.
    for (const char* line : {"/a", "/a abc", "/a 99999999999"}) {
        r = run_main(line, win9x);
        EXPECT_EQ(r.system.calls.size(), 3u) << line; // no password dialog
    }
}

} // namespace
} // namespace spirelle
