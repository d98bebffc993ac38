/*
 * Carries out the dialog's steps that need the platform, through the interfaces passed in. Each
 * takes an answer or a result, hands the rules to the Dialog_State functions, and reports failures
 * in a message.
 */
#include "dialog/dialog_actions.h"

#include "dialog/dialog_layout.h"
#include "dialog/dialog_texts.h"

namespace spirelle::dialog {

void choose_color(Dialog_State& s, int index, Common_Dialogs& dialogs, Window_Handle owner) {
    on_color_chosen(s, index, dialogs.choose_color(owner));
}

void choose_bgm_file(Dialog_State& s, Common_Dialogs& dialogs, Window_Handle owner) {
    const auto chosen = dialogs.choose_file(owner);
    // A cancelled or empty choice keeps the old path.
    if (!chosen || chosen->empty()) return;
    // The short path is asked for only when the chosen one does not fit.
    const auto stored = storable_path(*chosen, [&] { return dialogs.short_path(*chosen); });
    if (!stored) {
        dialogs.message(owner, std::string(text(s.language, Text::Unusable_File)) + *chosen,
                        text(s.language, Text::Window_Title));
        return;
    }
    s.BGM_File = *stored;
}

std::optional<std::string> press_ok(Dialog_State& s, const Ini_Location& where,
                                    Common_Dialogs& dialogs, Window_Handle owner) {
    // Save_Settings also updates s.BGM_Track, even when the write then fails.
    auto written = Save_Sequence(where, Save_Settings(s));
    if (!written) {
        std::string names = where.beside_program;
        if (!where.per_user.empty()) names += "\n" + where.per_user;
        dialogs.message(owner, std::string(text(s.language, Text::Save_Failed)) + names,
                        text(s.language, Text::Window_Title));
    }
    return written;
}

void click_link(Shell& shell, Window_Handle owner) { shell.open(owner, Home_Page); }

} // namespace spirelle::dialog
