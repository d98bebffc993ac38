/*
 * Drives the saver's end functions and its mouse and key handlers against a fake system and a
 * recording music object. Both append to one list of calls, so a test can compare the exact order
 * of the exit's steps. The Saver fixture plays start-up first, then clears that list, so that a
 * test sees just what the session itself did. The fake also keeps the cursor count, which is -1
 * while the saver hides the cursor and must be back at 0 once it has ended.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_system.h"
#include "saver/saver_session.h"

namespace spirelle {
namespace {

using Calls = std::vector<std::string>;
// Shows up in the expected calls as "pwd_verify:77", which proves that the password prompt gets
// the session's window.
constexpr Window_Handle Window = 77;

// Records the music's calls into the same list as the system fake, so the
// order of the exit's steps shows in one place.
class Recording_Music : public Saver_Music {
  public:
    explicit Recording_Music(Calls& calls) : calls_(calls) {}
    bool cd_mode = false;
    // True means the key was used up and the saver goes on; false lets the session end. The call
    // is recorded in either case.
    bool arrow_key(int key_code) override {
        calls_.push_back("arrow:" + std::to_string(key_code));
        return cd_mode && (key_code == 37 || key_code == 39);
    }
    void stop(bool cd_timer_enabled) override {
        calls_.push_back(std::string("stop:") + (cd_timer_enabled ? "cd" : "-"));
    }

  private:
    // Refers to the fake system's own list, so the system has to outlive this object.
    Calls& calls_;
};

// A saver started as start-up starts it: in mode "S" the cursor has been
// hidden once (count 0 -> -1) before the session exists.
struct Saver {
    // Members are built in the order they are declared, not the order written here: the system and
    // the command line must exist before start() uses them, and the music and session come after.
    explicit Saver(std::string line, bool nt = true)
        : system(system_of(nt)), command_line(std::move(line)),
          startup(start(system, command_line)) {
        // Start-up's hiding of the cursor is not part of any expected list; the cursor count it
        // left behind stays.
        system.calls.clear();
        session.window = Window;
    }
    // A fake left as it is counts as NT; the changed version makes it a 9x system, the one on
    // which "/s" asks for a password.
    static fakes::Fake_System system_of(bool nt) {
        fakes::Fake_System f;
        if (!nt) f.version_info = {1, 1};
        return f;
    }
    static Startup_State start(fakes::Fake_System& system, const std::string& line) {
        Startup_State st;
        // The session later undoes this hide, so the count the system returned, -1, is handed on.
        // For other modes the cursor is never hidden and the count keeps its initial value.
        if (mode_letter(line) == 'S') st.Cursor_Count = system.show_cursor(false);
        return st;
    }
    fakes::Fake_System system;
    std::string command_line;
    Startup_State startup;
    Recording_Music music{system.calls};
    // Start-up reaches the saver for "S" or an empty line alone; any other
    // switch here stands for a saver started with one.
    Saver_Session session{system, music, !command_line.empty(), startup};
};

// On 9x the cursor comes back before the prompt, and nothing is stopped or restored until the
// answer lets the user out. On NT there is no prompt, so the stop comes first and the cursor
// later. An empty line hid no cursor, so it has neither a cursor step nor "spi:97:0".
TEST(EndSaver, RunsTheExitStepsOfEachMode) {
    struct Case {
        const char* name;
        const char* line;
        bool nt;
        // One answer for each prompt, in order; nullopt stands for a check that cannot be made,
        // and an empty list goes with the cases that expect no prompt.
        std::vector<std::optional<bool>> answers;
        Calls calls;
    } cases[] = {
        {"saver on NT: no password",
         "/s",
         true,
         {},
         {"stop:-", "spi:97:0", "cursor:1", "spi:17:1"}},
        {"saver on 9x, accepted",
         "/s",
         false,
         {true},
         {"cursor:1", "pwd_verify:77", "stop:-", "spi:97:0", "spi:17:1"}},
        // The check cannot be made: the user is not locked out.
        {"saver on 9x, no service",
         "/s",
         false,
         {std::nullopt},
         {"cursor:1", "pwd_verify:77", "stop:-", "spi:97:0", "spi:17:1"}},
        {"empty line on 9x: no password, cursor untouched", "", false, {}, {"stop:-", "spi:17:1"}},
        {"empty line on NT", "", true, {}, {"stop:-", "spi:17:1"}},
    };
    for (const auto& c : cases) {
        Saver s(c.line, c.nt);
        s.system.password_answers = c.answers;
        EXPECT_EQ(End_Saver(s.session), Exit_Result::Ended) << c.name;
        EXPECT_TRUE(s.session.ended) << c.name;
        EXPECT_EQ(s.system.calls, c.calls) << c.name;
        // Whatever the path, the cursor count ends where it was before start-up.
        EXPECT_EQ(s.system.cursor_count, 0) << c.name;
    }
}

// The count goes from -1 to 0 for the prompt and back to -1 on refusal. No "stop" or "spi" step
// may appear then, because the saver is still running.
TEST(EndSaver, RefusedPasswordHidesTheCursorAgainAndTheNextInputAsksAgain) {
    Saver s("/s", false);
    s.system.password_answers = {false, true};

    EXPECT_EQ(End_Saver(s.session), Exit_Result::Go_On);
    EXPECT_FALSE(s.session.ended);
    EXPECT_EQ(s.system.calls, (Calls{"cursor:1", "pwd_verify:77", "cursor:0"}));
    EXPECT_EQ(s.system.cursor_count, -1);
    // Start-up's record has to agree with the system's count, or a later exit would start from a
    // wrong one.
    EXPECT_EQ(s.startup.Cursor_Count, -1);

    s.system.calls.clear();
    EXPECT_EQ(End_Saver(s.session), Exit_Result::Ended);
    EXPECT_EQ(s.system.calls,
              (Calls{"cursor:1", "pwd_verify:77", "stop:-", "spi:97:0", "spi:17:1"}));
    EXPECT_EQ(s.system.cursor_count, 0);
}

// Without a password the stop is the first step, which is why front() finds it.
TEST(EndSaver, StopsTheCdOnlyWhileItsTimerRunsAndSwitchesTheTimerOff) {
    for (bool enabled : {true, false}) {
        Saver s("/s");
        s.session.cd_timer_enabled = enabled;
        End_Saver(s.session);
        EXPECT_EQ(s.system.calls.front(), enabled ? "stop:cd" : "stop:-");
        EXPECT_FALSE(s.session.cd_timer_enabled);
    }
}

// A second pass through the steps would show the cursor once more and leave the count at 1.
TEST(EndSaver, RunsOnceEvenWhenCalledAgainOrForced) {
    Saver s("/s");
    End_Saver(s.session);
    // A copy, not a reference: a reference would compare the list with itself.
    const Calls first = s.system.calls;
    EXPECT_EQ(End_Saver(s.session), Exit_Result::Ended);
    Force_End_Saver(s.session);
    EXPECT_EQ(s.system.calls, first);
    EXPECT_EQ(s.system.cursor_count, 0);
}

// Even on 9x the forced end takes the order that NT uses, and the refusal waiting in the list is
// never asked for.
TEST(ForceEndSaver, RestoresWithoutAskingForThePassword) {
    Saver s("/s", false);
    s.system.password_answers = {false};
    Force_End_Saver(s.session);
    EXPECT_EQ(s.system.calls, (Calls{"stop:-", "spi:97:0", "cursor:1", "spi:17:1"}));
    EXPECT_TRUE(s.session.ended);

    // After a refused prompt the cursor is hidden again; a forced end shows it.
    Saver r("/s", false);
    // The count runs -1, 0 for the prompt, -1 after the refusal, and 0 after the forced end.
    r.system.password_answers = {false};
    End_Saver(r.session);
    Force_End_Saver(r.session);
    EXPECT_EQ(r.system.cursor_count, 0);
}

// Each move is compared with the first position, not the previous one. After {5, 5} the move to
// {9, 5} shares y and does nothing; {9, 6} then differs from {5, 5} in both coordinates and ends
// the saver, though only y changed since the last move.
TEST(MouseMove, EndsOnlyOnAMoveAwayFromTheFirstPositionInBothCoordinates) {
    struct Move {
        float x, y;
    };
    struct Case {
        const char* name;
        const char* line;
        std::vector<Move> moves;
        bool ends;
    } cases[] = {
        {"first move only records", "/s", {{5, 5}}, false},
        {"along a horizontal or vertical line",
         "/s",
         {{5, 5}, {9, 5}, {5, 1}, {100, 5}, {5, 100}},
         false},
        {"both coordinates differ", "/s", {{5, 5}, {6, 6}}, true},
        {"the stored position is not moved on", "/s", {{5, 5}, {9, 5}, {9, 6}}, true},
        {"a tiny difference counts", "/s", {{5, 5}, {5.0001f, 4.9999f}}, true},
        {"empty line ignores every move", "", {{5, 5}, {6, 6}, {700, 300}}, false},
        {"other switches test moves too", "/x", {{5, 5}, {6, 6}}, true},
    };
    for (const auto& c : cases) {
        Saver s(c.line);
        for (const Move& m : c.moves)
            Saver_Mouse_Move(s.session, m.x, m.y);
        EXPECT_EQ(s.session.ended, c.ends) << c.name;
    }
}

// Had the refusal kept {5, 5}, the move to {7, 7} would differ in both coordinates and ask again
// at once. Clearing Mouse_Set makes that move the new reference, so only {8, 8} uses the second
// answer.
TEST(MouseMove, RefusedExitRecordsANewFirstPosition) {
    Saver s("/s", false);
    s.system.password_answers = {false, true};
    Saver_Mouse_Move(s.session, 5, 5);
    Saver_Mouse_Move(s.session, 6, 6); // refused
    EXPECT_FALSE(s.session.ended);
    EXPECT_EQ(s.session.Mouse_Set, 0);
    Saver_Mouse_Move(s.session, 7, 7); // recorded, not an exit
    EXPECT_FALSE(s.session.ended);
    EXPECT_EQ(s.session.Mouse_X, 7.0f);
    Saver_Mouse_Move(s.session, 8, 8);
    EXPECT_TRUE(s.session.ended);
}

// An empty line ignores moves, yet a click still ends it.
TEST(MouseDown, EndsInEveryMode) {
    for (const char* line : {"/s", ""}) {
        Saver s(line);
        Saver_Mouse_Down(s.session);
        EXPECT_TRUE(s.session.ended) << line;
    }
}

// The session offers each key to the music before it ends anything, so the arrow call is first in
// the list even for keys the music does not take, such as 38 or 65.
TEST(KeyDown, ArrowsStepTracksInCdModeAndEveryOtherKeyEnds) {
    struct Case {
        bool cd_mode;
        int key;
        bool ends;
    } cases[] = {{true, 37, false}, {true, 39, false}, {true, 38, true},  {true, 40, true},
                 {true, 27, true},  {false, 37, true}, {false, 39, true}, {false, 65, true}};
    for (const auto& c : cases) {
        Saver s("/s");
        s.music.cd_mode = c.cd_mode;
        Saver_Key_Down(s.session, c.key);
        EXPECT_EQ(s.session.ended, c.ends) << "cd " << c.cd_mode << " key " << c.key;
        EXPECT_EQ(s.system.calls.front(), "arrow:" + std::to_string(c.key));
    }
}

} // namespace
} // namespace spirelle
