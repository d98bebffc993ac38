#include "dialog/dialog_actions.h"

#include "dialog/dialog_layout.h"
#include "dialog/dialog_texts.h"

namespace spirelle::dialog {

void choose_color(Dialog_State& s, int index, Common_Dialogs& dialogs, Window_Handle owner) {
    on_color_chosen(s, index, dialogs.choose_color(owner));
}

void choose_bgm_file(Dialog_State& s, Common_Dialogs& dialogs, Window_Handle owner) {
    const auto chosen = dialogs.choose_file(owner);
    if (!chosen || chosen->empty()) return;
    const auto stored = storable_path(*chosen, [&] { return dialogs.short_path(*chosen); });
    if (!stored) {
        dialogs.message(owner, std::string(text(s.language, Text::Unusable_File)) + *chosen,
                        text(s.language, Text::Window_Title));
        return;
    }
    s.BGM_File = *stored;
    s.kept_music_file.clear();
}

std::string per_user_message(Language language, const Ini_Location& where, Beside_Unusable why) {
    const Text reason = why == Beside_Unusable::Folder_Not_Writable
                            ? Text::Because_Folder_Not_Writable
                        : why == Beside_Unusable::Folder_In_Place ? Text::Because_Folder_In_Place
                        : why == Beside_Unusable::Too_Large       ? Text::Because_Too_Large
                        : why == Beside_Unusable::Read_Only       ? Text::Because_Read_Only
                                                                  : Text::Because_Unreadable;
    return std::string(text(language, Text::Saved_Per_User)) + where.per_user + "\n" +
           std::string(text(language, Text::Beside_Unusable)) +
           std::string(text(language, reason)) + ":\n" + where.beside_program + "\n" +
           std::string(text(language, Text::Per_User_Read_First));
}

Save_Result press_ok(Dialog_State& s, const Ini_Location& where, Common_Dialogs& dialogs,
                     Window_Handle owner, std::chrono::milliseconds lock_wait) {
    const Save_Result r = Save_Settings_File(where, Save_Settings(s), lock_wait);
    const std::string_view title = text(s.language, Text::Window_Title);
    switch (r.status) {
    case Save_Status::Saved:
        if (r.moved) dialogs.message(owner, per_user_message(s.language, where, *r.moved), title);
        break;
    case Save_Status::Busy:
        dialogs.message(owner, std::string(text(s.language, Text::Save_Busy)), title);
        break;
    case Save_Status::Failed: {
        std::string names;
        for (const std::string& path : r.tried)
            names += (names.empty() ? "" : "\n") + path;
        if (names.empty()) names = where.beside_program;
        dialogs.message(owner, std::string(text(s.language, Text::Save_Failed)) + names, title);
        break;
    }
    }
    return r;
}

void click_link(Shell& shell, Window_Handle owner) { shell.open(owner, Home_Page); }

} // namespace spirelle::dialog
