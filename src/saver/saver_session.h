#pragma once
#include "saver/exit_rule.h"
#include "seams/system.h"
#include "startup/startup.h"

// The Windows saver's side of an exit, over the system seam: End_Saver (the
// password of the 95/98/Me family, the cursor, the system's screen-saver
// state, the music stopped) and the handlers that feed the exit rule
// (exit_rule.h) the window's input. The Win32 saver window owns one
// Saver_Session and calls these from its message handlers.
namespace spirelle {

// What the exit and the keys need of the background music. Background_Music
// provides both members; Music_Ref adapts it (or any class like it).
class Saver_Music {
  public:
    virtual ~Saver_Music() = default;
    // True when the key was taken by the music (an arrow key in CD mode).
    virtual bool arrow_key(int key_code) = 0;
    virtual void stop(bool cd_timer_enabled) = 0;
};

template <typename Music> class Music_Ref final : public Saver_Music {
  public:
    explicit Music_Ref(Music& music) : music_(music) {}
    bool arrow_key(int key_code) override { return music_.arrow_key(key_code); }
    void stop(bool cd_timer_enabled) override { music_.stop(cd_timer_enabled); }

  private:
    Music& music_;
};

// The session is the exit rule's state (Mouse_X, Mouse_Y, Mouse_Set) too.
struct Saver_Session : Exit_Rule {
    // saver_switch: start-up's decision (Start_Decision): "S", not an empty
    // command line.
    Saver_Session(System_Services& system_, Saver_Music& music_, bool saver_switch_,
                  Startup_State& startup_)
        : Exit_Rule{saver_switch_}, system(system_), music(music_), saver_switch(saver_switch_),
          startup(startup_), cursor_hidden(saver_switch_ && startup_.Cursor_Count.has_value()) {}

    System_Services& system;
    Saver_Music& music;
    bool saver_switch;        // the password, the running state and the cursor are its
    Startup_State& startup;   // Cursor_Count lives here
    Window_Handle window = 0; // owner of the password prompt

    // Timer2, the CD timer: on from load in CD mode until a watch switches
    // it off. The window mirrors this flag onto its real timer.
    bool cd_timer_enabled = false;

    // Start-up hid the cursor and it has not been shown again since; the
    // exit shows it exactly once, so the count ends where it began. The
    // stored count is not handed to ShowCursor as the show flag: a count of 0
    // would hide the cursor again, and after an accepted password (which
    // showed it already) the exit would hide it for good.
    bool cursor_hidden;
    // The exit's steps have all run; the window must now close and the
    // program end.
    bool ended = false;
};

enum class Exit_Result { Ended, Go_On };

// The exit routine. Asks for the password in mode "S" on the 95/98/Me family
// (a refusal returns Go_On with the cursor hidden again), then stops the
// music, restores the system state and marks the session ended. Once ended,
// further calls do nothing and return Ended.
Exit_Result End_Saver(Saver_Session& session);

// The exit without the password: for the system ending the session or the
// window being destroyed from outside. Does nothing once ended.
void Force_End_Saver(Saver_Session& session);

// An input as the exit rule takes it; End_Saver when it asks to end.
void Saver_Input_Event(Saver_Session& session, const Saver_Input& input);
// Mouse movement at (x, y), pixels of the drawing surface.
void Saver_Mouse_Move(Saver_Session& session, float x, float y);
// Any mouse button pressed.
void Saver_Mouse_Down(Saver_Session& session);
// A key pressed (virtual-key code).
void Saver_Key_Down(Saver_Session& session, int key_code);

} // namespace spirelle
