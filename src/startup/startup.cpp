#include "startup/startup.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "settings/convert.h"

namespace spirelle {

namespace {

// Byte offset of the n-th character (0-based) of a UTF-8 text, or its size
// when the text has fewer characters.
std::size_t char_offset(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    while (i < text.size() && n > 0) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
        --n;
    }
    return i;
}

} // namespace

char mode_letter(std::string_view command_line) {
    const std::size_t second = char_offset(command_line, 1);
    if (second >= command_line.size()) return 0;
    const char c = command_line[second];
    if (static_cast<unsigned char>(c) >= 0x80) return 0;
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view after_switch(std::string_view command_line) {
    return command_line.substr(char_offset(command_line, 3));
}

double lenient_number(std::string_view text) {
    std::string kept;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') kept += c;

    return number_at_start(kept);
}

bool Is_WinNT(System_Services& system) {
    const Version_Info v = system.version();
    return v.result == 1 && v.platform_id == Platform_Win32_NT;
}

void Set_Saver_Running(System_Services& system, std::int16_t value) {
    // The complement of the 16-bit value, sign-extended: 0 sets, -1 clears.
    const std::int32_t p = static_cast<std::int16_t>(~value);
    system.system_parameters(SPI_SetScreenSaverRunning, static_cast<std::uint32_t>(p));
}

Start_Decision Main(std::string_view command_line, System_Services& system, Startup_State& state,
                    const std::function<void()>& load_settings) {
    Start_Decision d;
    const char mode = mode_letter(command_line);
    // Two starts at the same moment both find no window yet: the lock lets one
    // through. The preview and the password change open neither window, so
    // they never take it (a new preview must not wait for an old one).
    if (mode == 'S' || mode == 'C' || command_line.empty()) {
        state.instance_lock = system.take_instance_lock(Instance_Lock_Name);
        if (!state.instance_lock) return d;
    }
    // Every title is always probed, the dialog's in both of its languages.
    const bool saver_found = system.window_exists(Saver_Window_Title);
    const bool dialog_found = system.window_exists(Dialog_Window_Title);
    const bool english_dialog_found = system.window_exists(English_Dialog_Window_Title);
    if (saver_found || dialog_found || english_dialog_found) return d;

    if (mode == 'P') {
        const double h = round_half_even(lenient_number(after_switch(command_line)));
        if (!(h >= -2147483648.0 && h <= 2147483647.0)) return d;
        // Handles are 32-bit values, sign-extended to the pointer's width.
        const auto handle =
            static_cast<Window_Handle>(static_cast<std::intptr_t>(static_cast<std::int32_t>(h)));
        // A handle that names no window, or one that no host would ever take
        // away (the desktop), would leave a pane that nothing closes: end at
        // once instead.
        if (!system.can_host_child(handle)) return d;
        load_settings(); // the pane draws the user's ring field
        d.action = Start_Decision::Action::Preview;
        d.preview_host = handle;
        return d;
    }

    load_settings();

    if (mode == 'A') {
        if (!Is_WinNT(system)) {
            const auto handle = whole32(after_switch(command_line));
            if (handle)
                system.change_password(
                    static_cast<Window_Handle>(static_cast<std::intptr_t>(*handle)));
        }
        return d;
    }
    if (mode == 'C') {
        d.action = Start_Decision::Action::Configure;
        return d;
    }
    if (!command_line.empty() && mode != 'S') return d;
    if (mode == 'S') {
        state.Cursor_Count = system.show_cursor(false);
        Set_Saver_Running(system, 0);
    }
    d.action = Start_Decision::Action::Saver;
    d.saver_switch = mode == 'S';
    return d;
}

} // namespace spirelle
