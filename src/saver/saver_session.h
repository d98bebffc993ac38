#pragma once
#include <cstdint>
#include <string_view>

#include "seams/system.h"
#include "startup/startup.h"

// The saver's exit routine and its input rules, apart from the window that
// delivers the events: End_Saver, the movement test, the key and click
// handlers. The Win32 saver window owns one Saver_Session and calls these
// from its message handlers.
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

struct Saver_Session {
    Saver_Session(System_Services& system_, Saver_Music& music_, std::string_view command_line_,
                  Startup_State& startup_)
        : system(system_), music(music_), command_line(command_line_), startup(startup_),
          cursor_hidden(mode_letter(command_line_) == 'S' && startup_.Cursor_Count.has_value()) {}

    System_Services& system;
    Saver_Music& music;
    std::string_view command_line; // the mode letter is read from it afresh at every test
    Startup_State& startup;        // Cursor_Count lives here
    Window_Handle window = 0;      // owner of the password prompt

    // Timer2, the CD timer: on from load in CD mode until a watch switches
    // it off. The window mirrors this flag onto its real timer.
    bool cd_timer_enabled = false;

    float Mouse_X = 0.0f;
    float Mouse_Y = 0.0f;
    std::int16_t Mouse_Set = 0;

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

// Mouse movement at (x, y), pixels of the drawing surface.
void Saver_Mouse_Move(Saver_Session& session, float x, float y);
// Any mouse button pressed.
void Saver_Mouse_Down(Saver_Session& session);
// A key pressed (virtual-key code).
void Saver_Key_Down(Saver_Session& session, int key_code);

} // namespace spirelle
