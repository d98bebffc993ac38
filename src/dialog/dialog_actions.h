#pragma once
#include <optional>
#include <string>

#include "dialog/dialog_state.h"
#include "seams/dialogs.h"
#include "seams/shell.h"
#include "settings/settings.h"

// The dialog's steps that reach the platform: the colour and file choosers,
// saving on OK and the link label's click.
namespace spirelle::dialog {

// The texts of the dialog's own messages.
inline constexpr std::string_view Save_Failed_Text =
    "設定を保存できませんでした。次のファイルに書き込めません:\n";
inline constexpr std::string_view Unusable_File_Text =
    "このファイルは使えません。設定ファイルに保存できない名前です:\n";

// Choose_Color: the chooser for swatch index 0 to 2.
void choose_color(Dialog_State& s, int index, Common_Dialogs& dialogs, Window_Handle owner);

// Choose_Bgm_File: the file-open dialog. A path too long for the settings
// file is replaced by its short form, or refused with a message, keeping the
// old path.
void choose_bgm_file(Dialog_State& s, Common_Dialogs& dialogs, Window_Handle owner);

// OK: Save_Settings into the settings file. Returns the file written, or
// nullopt after telling the user which file could not be written.
std::optional<std::string> press_ok(Dialog_State& s, const Ini_Location& where,
                                    Common_Dialogs& dialogs, Window_Handle owner);

// MouseDown of the link label, any button.
void click_link(Shell& shell, Window_Handle owner);

} // namespace spirelle::dialog
