/*
 * Connects the platform's choosers, message boxes and shell to the plain state changes on a
 * Dialog_State. A chooser's answer enters the state only once it is usable, and the settings file
 * is not written until press_ok turns the state into writes and lets the save's status pick the
 * message. The link's target is worked out from the folder of the settings file beside the
 * program, then opened by click_link.
 */
#include "dialog/dialog_actions.h"

#include "dialog/dialog_layout.h"
#include "dialog/dialog_texts.h"
#include "seams/files.h"

namespace spirelle::dialog {

void choose_color(Dialog_State& s, int index, Common_Dialogs& dialogs, Window_Handle owner) {
    on_color_chosen(s, index, dialogs.choose_color(owner));
}

void choose_bgm_file(Dialog_State& s, Common_Dialogs& dialogs, Window_Handle owner) {
    const auto chosen = dialogs.choose_file(owner);
    if (!chosen || chosen->empty()) return;
    // The short form is asked for through a callback, so the lookup runs only when the chosen path
    // itself does not fit.
    const auto stored = storable_path(*chosen, [&] { return dialogs.short_path(*chosen); });
    if (!stored) {
        dialogs.message(owner, std::string(text(s.language, Text::Unusable_File)) + *chosen,
                        text(s.language, Text::Window_Title));
        return;
    }
    s.BGM_File = *stored;
    // A kept path left in place would still win over BGM_File in file_label and in Save_Settings.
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
    // Save_Settings also sets s.BGM_Track from the repeat text, so the state changes here even
    // when the save then ends as Busy or Failed.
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
        // With no tried path reported, the file beside the program is named, so that the message
        // does not end in nothing.
        if (names.empty()) names = where.beside_program;
        dialogs.message(owner, std::string(text(s.language, Text::Save_Failed)) + names, title);
        break;
    }
    }
    return r;
}

Link_Target link_target(std::string_view home_page, const Ini_Location& where) {
    if (!home_page.empty()) return {std::string(home_page), std::string(home_page)};
    // The program's folder is the one of the settings file beside it.
    const std::size_t slash = where.beside_program.find_last_of("\\/");
    // The separator is kept so that a name can be appended directly. A path without one gives an
    // empty folder, and the help files are then looked for by their bare names.
    const std::string folder =
        slash == std::string::npos ? std::string() : where.beside_program.substr(0, slash + 1);
    for (const std::string_view name : Help_Files) {
        std::string path = folder + std::string(name);
        if (files::can_open_for_reading(path)) return {std::string(name), std::move(path)};
    }
    return {};
}

void click_link(Shell& shell, Window_Handle owner, const Link_Target& link) {
    if (!link.address.empty()) shell.open(owner, link.address);
}

} // namespace spirelle::dialog
