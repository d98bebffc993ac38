#pragma once
#include <optional>
#include <string>

#include "dialog/dialog_state.h"
#include "seams/dialogs.h"
#include "seams/shell.h"
#include "settings/settings.h"

// The dialog's steps that reach the platform: the colour and file choosers,
// saving on OK and the link label's click. Their messages are in the
// dialog's language (Dialog_State::language).
namespace spirelle::dialog {

// The colour chooser for swatch index 0 to 2 (From, To, background).
void choose_color(Dialog_State& s, int index, Common_Dialogs& dialogs, Window_Handle owner);

// The music file's open dialog. A path too long for the settings
// file is replaced by its short form, or refused with a message, keeping the
// old path.
void choose_bgm_file(Dialog_State& s, Common_Dialogs& dialogs, Window_Handle owner);

// OK: Save_Settings into the settings file, waiting up to lock_wait for
// another process's save. Tells the user when the save had to go to the
// per-user file (the first such save: later ones find that file), when
// another save held the settings past the wait (nothing is named: the dialog
// stays open, so that OK can be pressed again), or which of the files it
// tried could not be written.
Save_Result press_ok(Dialog_State& s, const Ini_Location& where, Common_Dialogs& dialogs,
                     Window_Handle owner, std::chrono::milliseconds lock_wait = Save_Lock_Wait);

// The message of a save that went to the per-user file.
std::string per_user_message(Language language, const Ini_Location& where, Beside_Unusable why);

// What the link label shows and what its click opens: the home page when the
// build names one; else the first help file beside the program (its name shown,
// its path opened); else nothing (an empty caption, and a click opens nothing).
struct Link_Target {
    std::string caption;
    std::string address;
};
Link_Target link_target(std::string_view home_page, const Ini_Location& where);

// A press of any mouse button on the link label.
void click_link(Shell& shell, Window_Handle owner, const Link_Target& link);

} // namespace spirelle::dialog
