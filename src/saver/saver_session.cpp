#include "saver/saver_session.h"

namespace spirelle {

namespace {

void show_cursor(Saver_Session& s) {
    s.startup.Cursor_Count = s.system.show_cursor(true);
    s.cursor_hidden = false;
}

void hide_cursor(Saver_Session& s) {
    s.startup.Cursor_Count = s.system.show_cursor(false);
    s.cursor_hidden = true;
}

// Steps 2 to 5 of the exit: every one runs, whatever the one before did.
void restore_and_end(Saver_Session& s) {
    const bool cd = s.cd_timer_enabled;
    s.cd_timer_enabled = false;
    try {
        s.music.stop(cd);
    } catch (...) {
        // A failing stop must not keep the system state from being restored.
    }
    if (s.saver_switch) {
        Set_Saver_Running(s.system, -1);
        if (s.cursor_hidden) show_cursor(s);
    }
    s.system.system_parameters(SPI_SetScreenSaveActive, 1);
    s.ended = true;
}

} // namespace

Exit_Result End_Saver(Saver_Session& s) {
    if (s.ended) return Exit_Result::Ended;
    if (s.saver_switch && !Is_WinNT(s.system)) {
        // The prompt needs a visible cursor.
        if (s.cursor_hidden) show_cursor(s);
        // When the check cannot be made at all, the saver ends: a missing
        // service must not lock the user out of the desktop.
        const bool ok = s.system.verify_password(s.window).value_or(true);
        if (!ok) {
            hide_cursor(s);
            return Exit_Result::Go_On;
        }
    }
    restore_and_end(s);
    return Exit_Result::Ended;
}

void Force_End_Saver(Saver_Session& s) {
    if (!s.ended) restore_and_end(s);
}

// The rule answers; a refused exit is told back to it.
void Saver_Input_Event(Saver_Session& s, const Saver_Input& input) {
    if (asks_to_end(s, input) && End_Saver(s) == Exit_Result::Go_On) exit_refused(s, input);
}

void Saver_Mouse_Move(Saver_Session& s, float x, float y) {
    Saver_Input_Event(s, {.kind = Saver_Input::Kind::Move, .x = x, .y = y});
}

void Saver_Mouse_Down(Saver_Session& s) {
    Saver_Input_Event(s, {.kind = Saver_Input::Kind::Button});
}

void Saver_Key_Down(Saver_Session& s, int key_code) {
    Saver_Input_Event(s,
                      {.kind = Saver_Input::Kind::Key, .music_took = s.music.arrow_key(key_code)});
}

} // namespace spirelle
