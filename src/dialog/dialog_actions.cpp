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
    auto written = Save_Sequence(where, Save_Settings(s));
    if (!written) {
        std::string names = where.beside_program;
        if (!where.per_user.empty()) names += "\n" + where.per_user;
        dialogs.message(owner, std::string(text(s.language, Text::Save_Failed)) + names,
                        text(s.language, Text::Window_Title));
    }
    return written;
}

Link_Target link_target(std::string_view home_page, const Ini_Location& where) {
    if (!home_page.empty()) return {std::string(home_page), std::string(home_page)};
    // The program's folder is the one of the settings file beside it.
    const std::size_t slash = where.beside_program.find_last_of("\\/");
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
