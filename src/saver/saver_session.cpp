#include "saver/saver_session.h"

namespace spirelle {

namespace {

bool saver_mode(const Saver_Session& s) { return mode_letter(s.command_line) == 'S'; }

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
    if (saver_mode(s)) {
        Set_Saver_Running(s.system, -1);
        if (s.cursor_hidden) show_cursor(s);
    }
    s.system.system_parameters(SPI_SetScreenSaveActive, 1);
    s.ended = true;
}

} // namespace

Exit_Result End_Saver(Saver_Session& s) {
    if (s.ended) return Exit_Result::Ended;
    if (saver_mode(s) && Is_WinNT(s.system) == 0) {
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

void Saver_Mouse_Move(Saver_Session& s, float x, float y) {
    if (s.command_line.empty()) return;
    if (s.Mouse_Set == 0) {
        s.Mouse_X = x;
        s.Mouse_Y = y;
        s.Mouse_Set = -1;
        return;
    }
    if (x == s.Mouse_X || y == s.Mouse_Y) return;
    if (End_Saver(s) == Exit_Result::Go_On) s.Mouse_Set = 0;
}

void Saver_Mouse_Down(Saver_Session& s) { End_Saver(s); }

void Saver_Key_Down(Saver_Session& s, int key_code) {
    if (!s.music.arrow_key(key_code)) End_Saver(s);
}

} // namespace spirelle
